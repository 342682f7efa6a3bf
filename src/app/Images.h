// The program's own images, compiled in: the program icon, the tool-bar images and the splash.
#pragma once

#include <QIcon>
#include <QPixmap>

QIcon ProgramIcon();
/// The tool-bar image `name` ("new", "reply", ...), 16x15.
QIcon ToolBarIcon(const char* name);
/// The splash picture; null when it cannot be loaded.
QPixmap SplashPixmap();
