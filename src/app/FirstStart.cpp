// Installing the shipped files.

#include "app/FirstStart.h"

#include <QFile>

#include "config/Templates.h"
#include "platform/File.h"

namespace {

// The installed copy in share/lorvanta when there is one (a distribution may have updated it),
// else the copy built into the program.
bool InstallOne(const QString& resource, const std::string& installed, const std::string& target)
{
    if (platform::FileExists(target))
        return true;
    QFile source(!installed.empty() && platform::FileExists(installed) ? QString::fromStdString(installed) : resource);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    return WriteTemplateFile(target, std::string(bytes.constData(), size_t(bytes.size())));
}

}  // namespace

std::vector<std::string> InstallShippedFiles(const std::string& programDir, const std::string& dataDir)
{
    std::vector<std::string> failed;
    const auto inData = [&](const std::string& name) {
        return dataDir.empty() ? std::string() : platform::JoinPath(dataDir, name);
    };
    const std::string strings = platform::JoinPath(programDir, "lorvanta.str");
    if (!InstallOne(QStringLiteral(":/shipped/lorvanta.str"), inData("lorvanta.str"), strings))
        failed.push_back(strings);
    for (int kind = 0; kind < kStandardTemplateCount; ++kind) {
        const std::string path = StandardTemplatePath(programDir, kind);
        const char* file = kStandardTemplateFiles[size_t(kind)];
        const QString resource = QStringLiteral(":/shipped/templates/%1").arg(QLatin1String(file));
        if (!InstallOne(resource, inData(std::string("templates/") + file), path))
            failed.push_back(path);
    }
    return failed;
}
