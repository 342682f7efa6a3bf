// Message boxes over QMessageBox.

#include "framework/MessageBox.h"

#include "framework/WidgetText.h"

namespace framework {

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, std::string_view textAnsi,
                                           QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                           std::string_view captionAnsi)
{
    QMessageBox box(icon, captionAnsi.empty() ? QStringLiteral("Lorvanta") : FromAnsi(captionAnsi),
                    FromAnsi(textAnsi), buttons, parent);
    box.setObjectName(QStringLiteral("lvMessageBox"));
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace framework
