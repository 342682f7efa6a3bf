// The UTF-8 offer when composing.

#include "app/CharsetOffer.h"

#include <QMessageBox>
#include <string>

#include "charset/Charsets.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "framework/MessageBox.h"
#include "model/EchoMessage.h"

std::unique_ptr<TEchoMessage> ComposeOfferingUtf8(
    QWidget* owner, TAreaGroup group,
    const std::function<std::unique_ptr<TEchoMessage>(const TAreaGroup& group, size_t* unmapped)>& make)
{
    size_t unmapped = 0;
    std::unique_ptr<TEchoMessage> message = make(group, &unmapped);
    if (!message || unmapped == 0 || group.outCharset == charset::kUtf8)
        return message;
    const std::string text = FormatText(GlobalMessageStrings().Text("CHARSLOST"), {unmapped});
    if (framework::ShowMessageBox(owner, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) !=
        QMessageBox::Yes)
        return message;
    group.outCharset = charset::kUtf8;
    return make(group, nullptr);
}
