// Texts of the faults the windows report, and the log they go to.

#include "app/FaultReport.h"

#include <QFile>

#include "app/ProgramSettings.h"
#include "config/MessageStrings.h"
#include "config/TextFormat.h"
#include "framework/WidgetText.h"

Q_LOGGING_CATEGORY(lcFaults, "lorvanta.faults")

std::string PathText(const std::string& path) { return framework::ToAnsi(QFile::decodeName(QByteArray::fromStdString(path))); }

void LogFault(std::string_view textAnsi) { qCWarning(lcFaults).noquote() << framework::FromAnsi(textAnsi); }

std::vector<std::string> StartFaults(const TProgramStartResult& start, const TMessageStrings& strings,
                                     const std::vector<std::string>& notInstalled)
{
    std::vector<std::string> faults;
    const TSettings& settings = GlobalSettings();
    if (start.settings.settingsFile == platform::ProfileFile::LoadStatus::Unreadable)
        faults.push_back(FormatText(strings.Text("BADINIFILE"), {PathText(settings.iniPath)}));
    if (start.settings.stringsFile == TMessageStrings::LoadStatus::Unreadable) {
        // Every text of the strings file is gone with it, this one's too.
        const std::string path = settings.programDir.empty() ? "lorvanta.str" : settings.programDir + "/lorvanta.str";
        faults.push_back(framework::ToAnsi(QStringLiteral("Не удалось прочитать файл сообщений %1: "
                                                          "окна программы покажут пустые сообщения.")
                                               .arg(QFile::decodeName(QByteArray::fromStdString(path)))));
    }
    for (const std::string& file : notInstalled)
        faults.push_back(FormatText(strings.Text("UNABLECREATEFILE"), {PathText(file)}));
    for (const std::string& text : faults)
        LogFault(text);
    return faults;
}
