// Following the current area's files.

#include "app/AreaWatcher.h"

#include <QDir>

#include "model/EchoArea.h"
#include "msgbase/MsgBase.h"
#include "platform/File.h"

namespace {

constexpr int kQuietMs = 300;
constexpr int kRetryMs = 2000;

QString Native(const std::string& path) { return QString::fromLocal8Bit(path.c_str()); }

}  // namespace

CAreaWatcher::CAreaWatcher(QObject* parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &CAreaWatcher::CheckNow);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_quiet.start(kQuietMs); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_quiet.start(kQuietMs); });
}

void CAreaWatcher::Watch(TEchoArea* area)
{
    m_quiet.stop();
    const QStringList files = m_watcher.files();
    const QStringList dirs = m_watcher.directories();
    if (!files.isEmpty())
        m_watcher.removePaths(files);
    if (!dirs.isEmpty())
        m_watcher.removePaths(dirs);
    m_area = area && area->Base() ? area : nullptr;
    m_sizes = Sizes();
    Arm();
}

QStringList CAreaWatcher::Paths() const
{
    QStringList paths;
    if (!m_area)
        return paths;
    const std::string& base = m_area->BasePath();
    if (m_area->IsMsgDir()) {
        paths << Native(platform::ResolvePath(base));
    } else {
        static const char* const kJam[2] = {".jhr", ".jdx"};
        static const char* const kSquish[2] = {".sqd", ".sqi"};
        const char* const* exts = (m_area->OpenFlags() & kMbOpenJam) ? kJam : kSquish;
        for (int i = 0; i < 2; ++i)
            paths << Native(platform::ResolvePath(base + exts[i]));
    }
    return paths;
}

std::vector<int64_t> CAreaWatcher::Sizes() const
{
    std::vector<int64_t> sizes;
    if (!m_area)
        return sizes;
    if (m_area->IsMsgDir()) {
        // The message files and their sizes: a new, removed or rewritten message changes them.
        const QDir dir(Native(platform::ResolvePath(m_area->BasePath())));
        for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.msg"), QStringLiteral("*.MSG")},
                                                       QDir::Files, QDir::Name))
            sizes.push_back(info.size());
        return sizes;
    }
    for (const QString& path : Paths())
        sizes.push_back(platform::FileSizeOf(path.toLocal8Bit().toStdString()));
    return sizes;
}

void CAreaWatcher::Arm()
{
    // A file replaced by a rename leaves the watch: watch the paths again after every change.
    for (const QString& path : Paths())
        if (!m_watcher.files().contains(path) && !m_watcher.directories().contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
}

bool CAreaWatcher::CheckNow()
{
    if (!m_area)
        return false;
    Arm();
    std::vector<int64_t> sizes = Sizes();
    if (sizes == m_sizes)
        return false;
    const uint32_t before = m_area->MessageCount();
    if (!m_area->Reopen()) {
        m_quiet.start(kRetryMs);  // a message is still open (an editor): try again later
        return false;
    }
    m_sizes = std::move(sizes);
    emit areaChanged(m_area, before);
    return true;
}
