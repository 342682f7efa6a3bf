// Start-up load and exit save of the settings record.

#include "app/ProgramSettings.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QUrl>
#include <cerrno>

#include "config/AreaDescriptions.h"
#include "config/AreaGroups.h"
#include "config/ProgramLocation.h"
#include "config/ProgramState.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"

namespace {

TTosserReadResult g_lastRead;
QString g_helpPath;
// The nodelist index, loaded on a worker thread from start-up on and written back at exit.
std::unique_ptr<nodelist::TNodelistLoader> g_nodelist;

TColorRef ColorRefOf(const QColor& c) { return TColorRef(c.red()) | TColorRef(c.green()) << 8 | TColorRef(c.blue()) << 16; }

TSettingsEnvironment EnvironmentFor(const std::string& programDir)
{
    TSettingsEnvironment env;
    env.programDir = programDir;
    const QPalette pal = QGuiApplication::palette();
    env.systemColors.window = ColorRefOf(pal.color(QPalette::Base));
    env.systemColors.windowText = ColorRefOf(pal.color(QPalette::Text));
    env.systemColors.highlight = ColorRefOf(pal.color(QPalette::Highlight));
    env.systemColors.highlightText = ColorRefOf(pal.color(QPalette::HighlightedText));
    env.fixedFontFace = [](bool) {
        return framework::ToAnsi(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    };
    return env;
}

TTosserReadResult ReadAreas(TSettings& settings)
{
    // Hand edits of the settings file count from now on; the areas take their new-message
    // counts from the document a save would write, so that no count of this run is lost.
    const platform::ProfileFile file = ReloadSettingsFile(settings);
    TTosserReadResult result =
        ReadTosserConfig(settings, settings.tosserPath, settings.tosserType, file, GlobalDescriptionFill());
    result.areas.clear();
    SortAreas(settings);
    g_lastRead = result;
    return result;
}

}  // namespace

TProgramStartResult LoadProgramSettings(const std::string& programDir)
{
    TProgramStartResult result;
    TSettings& settings = GlobalSettings();
    // The settings load reads the groups, the key bindings, the descriptions file and the tosser
    // configuration (areas opened, new-message counts read, descriptions filling in the
    // background) and sorts the areas.
    result.settings = LoadSettings(settings, GlobalMessageStrings(), EnvironmentFor(programDir));
    result.tosser = result.settings.tosser;
    g_lastRead = result.tosser;

    platform::ProfileFile file(settings.iniPath);
    file.Load();
    nodelist::TNodelistIndex index;
    index.ndlPath = settings.nodelist.ndlPath;
    index.nodelistPath = settings.nodelist.nodelistPath;
    g_nodelist = std::make_unique<nodelist::TNodelistLoader>();
    g_nodelist->Start(std::move(index), ConfiguredNodelists(file));
    return result;
}

TSettingsSaveResult SaveProgramSettings()
{
    TSettings& settings = GlobalSettings();
    TSettingsSaveResult result = SaveSettings(settings);
    errno = 0;
    if (g_nodelist && g_nodelist->CurrentState() != nodelist::TNodelistLoader::State::NotStarted
        && !nodelist::StoreIndexAtExit(*g_nodelist))
        result.AddFailure(settings.nodelist.ndlPath, errno);
    return result;
}

nodelist::TNodelistLoader* ProgramNodelist() { return g_nodelist.get(); }

TTosserReadResult RescanAreas() { return ReadAreas(GlobalSettings()); }

void RereadAreaDescriptions()
{
    TSettings& settings = GlobalSettings();
    ReadAreaDescriptions(settings);
    GlobalDescriptionFill().Start(settings);
}

bool ApplyAreaDescriptions() { return GlobalDescriptionFill().Apply(GlobalSettings()) > 0; }

QString AreaListHint()
{
    const TSettings& settings = GlobalSettings();
    if (g_lastRead.status == TosserReadStatus::NoTosser || settings.tosserPath.empty()) {
        return QStringLiteral(
            "Тоссер не настроен, поэтому список областей пуст.\n\n"
            "Выберите «Вид - Настройки...», страницу «Области»: там перечислены конфигурации "
            "тоссеров, найденные на этом компьютере, и можно указать файл конфигурации.\n\n"
            "Или укажите тип тоссера и путь к его конфигурации в lorvanta.ini, раздел [Tosser]:\n"
            "  Type=0 (Fastecho), 1 (Squish), 2 (HPT) или 3 (areas.bbs)\n"
            "  Path=полный путь к файлу конфигурации\n"
            "затем выберите «Сервис - Пересканировать области».");
    }
    if (g_lastRead.status == TosserReadStatus::CannotOpen) {
        return QStringLiteral("Не удалось прочитать конфигурацию тоссера:\n%1\n\n"
                              "Проверьте путь на странице «Области» в «Вид - Настройки...» "
                              "(или в lorvanta.ini, раздел [Tosser], ключ Path).")
            .arg(QString::fromLocal8Bit(settings.tosserPath.c_str()));
    }
    return {};
}

QString HelpPathFor(const QString& programPath)
{
    QString path = programPath + QStringLiteral(".hlp");
    if (path.size() > 4)
        path = path.left(path.size() - 3) + QStringLiteral("chm");
    return path;
}

void SetHelpFilePath(const QString& path) { g_helpPath = path; }

QString HelpFilePath() { return g_helpPath; }

QString ManualPath()
{
    if (!g_helpPath.isEmpty() && QFileInfo::exists(g_helpPath))
        return g_helpPath;
    const std::string data = InstalledDataDirectory(RunningExecutablePath());
    QStringList candidates;
    if (!data.empty())
        candidates << QString::fromStdString(data) + QStringLiteral("/manual/index.html");
#ifdef LV_SOURCE_MANUAL
    candidates << QStringLiteral(LV_SOURCE_MANUAL);
#endif
    for (const QString& path : candidates)
        if (QFileInfo::exists(path))
            return path;
    return {};
}

void OpenManual(QWidget* parent)
{
    const QString manual = ManualPath();
    if (manual.isEmpty()) {
        framework::ShowMessageBox(parent,
                                  framework::ToAnsi(QStringLiteral("Руководство не найдено: нет ни файла справки %1, "
                                                                   "ни руководства в share/lorvanta/manual.")
                                                        .arg(HelpFilePath())),
                                  QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        framework::ShowMessageBox(
            parent, framework::ToAnsi(QStringLiteral("Не удалось открыть руководство в браузере:\n%1").arg(manual)),
            QMessageBox::Ok, QMessageBox::Warning);
}
