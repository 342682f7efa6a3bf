// Texts of the faults the windows report, and the log they go to.

#include "app/FaultReport.h"

#include <QFile>

#include "app/ProgramSettings.h"
#include "config/MessageStrings.h"
#include "framework/WidgetText.h"

Q_LOGGING_CATEGORY(lcFaults, "lorvanta.faults")

std::string FormatMessageText(const TMessageStrings& strings, std::string_view key,
                              std::initializer_list<std::string> args)
{
    const std::string& format = strings.Text(key);
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char kind = format[++i];
        if (kind == '%') {
            out += '%';
        } else if ((kind == 's' || kind == 'd' || kind == 'u') && next != args.end()) {
            out += *next++;
        }
    }
    return out;
}

std::string PathText(const std::string& path) { return framework::ToAnsi(QFile::decodeName(QByteArray::fromStdString(path))); }

void LogFault(std::string_view textAnsi) { qCWarning(lcFaults).noquote() << framework::FromAnsi(textAnsi); }

std::vector<std::string> StartFaults(const TProgramStartResult& start, const TMessageStrings& strings,
                                     const std::vector<std::string>& notInstalled)
{
    std::vector<std::string> faults;
    const TSettings& settings = GlobalSettings();
    if (start.settings.settingsFile == platform::ProfileFile::LoadStatus::Unreadable)
        faults.push_back(FormatMessageText(strings, "BADINIFILE", {PathText(settings.iniPath)}));
    if (start.settings.stringsFile == TMessageStrings::LoadStatus::Unreadable) {
        // Every text of the strings file is gone with it, this one's too.
        const std::string path = settings.programDir.empty() ? "lorvanta.str" : settings.programDir + "/lorvanta.str";
        faults.push_back(framework::ToAnsi(QStringLiteral("Не удалось прочитать файл сообщений %1: "
                                                          "окна программы покажут пустые сообщения.")
                                               .arg(QFile::decodeName(QByteArray::fromStdString(path)))));
    }
    for (const std::string& file : notInstalled)
        faults.push_back(FormatMessageText(strings, "UNABLECREATEFILE", {PathText(file)}));
    for (const std::string& text : faults)
        LogFault(text);
    return faults;
}
