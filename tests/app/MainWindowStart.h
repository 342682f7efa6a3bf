// Starting the main window over a setup written in a folder, the way the window tests begin.
#pragma once

#include <QSize>
#include <string>

class CMainFrame;

/// Loads the settings of the setup in `dir`, waits for the area descriptions and shows a main
/// window over them at `size`, deleted when it closes; the caller waits for it to be exposed.
CMainFrame* ShowMainWindow(const std::string& dir, QSize size = QSize(1000, 700));
