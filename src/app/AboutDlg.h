// "О программе": the program's name and version, two links, the physical memory and the free
// space of the file system holding the program directory, and "Справка".
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/SystemInfo.h"

class CUrlStatic;
class QLabel;

/// "%1 KB" of the memory in bytes.
QString MemoryText(uint64_t bytes);
/// "%1 KB on %2" with the mount point, or "Unavailable" when the free space cannot be read.
QString FreeSpaceText(const std::optional<platform::TFreeSpace>& space);

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    /// `programDir`: the folder whose file system's free space is shown; `showHelp` runs for
    /// "Справка".
    CAboutDlg(const std::string& programDir, std::function<void()> showHelp, QWidget* parent);

    QLabel* MemoryValue() const { return m_memory; }
    QLabel* FreeSpaceValue() const { return m_free; }

private:
    QLabel* m_memory;
    QLabel* m_free;
};
