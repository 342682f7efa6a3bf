// Message boxes over QMessageBox.

#include "framework/MessageBox.h"

#include <QAbstractButton>
#include <utility>

#include "framework/WidgetText.h"

namespace framework {

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, std::string_view textAnsi,
                                           QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                           std::string_view captionAnsi)
{
    QMessageBox box(icon, captionAnsi.empty() ? QStringLiteral("Lorvanta") : FromAnsi(captionAnsi),
                    FromAnsi(textAnsi), buttons, parent);
    box.setObjectName(QStringLiteral("lvMessageBox"));
    // The program speaks Russian whatever translations Qt has installed.
    const std::pair<QMessageBox::StandardButton, const char16_t*> texts[] = {
        {QMessageBox::Yes, u"&Да"}, {QMessageBox::No, u"&Нет"}, {QMessageBox::Cancel, u"Отмена"}, {QMessageBox::Ok, u"OK"}};
    for (const auto& [button, text] : texts)
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf16(text));
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace framework
