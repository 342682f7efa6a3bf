// Installing the shipped files.

#include "app/FirstStart.h"

#include <QFile>

#include "config/Templates.h"
#include "platform/File.h"

namespace {

bool InstallOne(const QString& resource, const std::string& target)
{
    if (platform::FileExists(target))
        return true;
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    return WriteTemplateFile(target, std::string(bytes.constData(), size_t(bytes.size())));
}

}  // namespace

std::vector<std::string> InstallShippedFiles(const std::string& programDir)
{
    std::vector<std::string> failed;
    const std::string strings = platform::JoinPath(programDir, "lorvanta.str");
    if (!InstallOne(QStringLiteral(":/shipped/lorvanta.str"), strings))
        failed.push_back(strings);
    for (int kind = 0; kind < kStandardTemplateCount; ++kind) {
        const std::string path = StandardTemplatePath(programDir, kind);
        const QString resource = QStringLiteral(":/shipped/templates/%1").arg(QLatin1String(kStandardTemplateFiles[size_t(kind)]));
        if (!InstallOne(resource, path))
            failed.push_back(path);
    }
    return failed;
}
