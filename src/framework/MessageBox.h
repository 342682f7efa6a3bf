// Message boxes with the program's texts. The texts come as CP1251 bytes (from the strings file);
// the caption is the program's title unless a caller names another.
#pragma once

#include <QMessageBox>
#include <string_view>

class QWidget;

namespace framework {

/// Shows a modal message box and returns the button pressed. An empty caption means "Lorvanta".
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, std::string_view textAnsi,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::Icon icon = QMessageBox::Information,
                                           std::string_view captionAnsi = {});

}  // namespace framework
