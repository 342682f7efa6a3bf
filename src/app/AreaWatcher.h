// Follows the files of the current area's base on disk, so that the window shows what the tosser
// adds (or purges) while the program runs, without a rescan. A change is taken up once the files
// have been quiet for a moment; the base is then opened again only when the files' sizes (for a
// *.msg area, its message files) changed, so that the program's own writes, which leave the sizes
// as they are, start no round of reopening.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <vector>

class TEchoArea;

class CAreaWatcher : public QObject {
    Q_OBJECT
public:
    explicit CAreaWatcher(QObject* parent = nullptr);

    /// Follows `area` (null: none).
    void Watch(TEchoArea* area);
    TEchoArea* Area() const { return m_area; }
    /// Takes up a change at once (the files are looked at, the base opened again when they
    /// changed); true when the area's base was opened again.
    bool CheckNow();

signals:
    /// The area's base was opened again after its files changed; its message count was `before`.
    void areaChanged(TEchoArea* area, uint32_t before);

private:
    QStringList Paths() const;
    std::vector<int64_t> Sizes() const;
    void Arm();

    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    TEchoArea* m_area = nullptr;
    std::vector<int64_t> m_sizes;
};
