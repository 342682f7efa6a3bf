// Message texts from outside the editor.

#include "compose/MessageText.h"

#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "compose/Signatures.h"
#include "model/EchoMessage.h"

std::string StoredBodyFromUtf8(std::string_view utf8)
{
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
        utf8.remove_prefix(3);
    std::string oem = charset::FromUtf8(utf8, charset::kCp866);
    std::string body;
    body.reserve(oem.size() + 1);
    for (size_t i = 0; i < oem.size(); ++i) {
        if (oem[i] == '\r') {
            body += '\r';
            if (i + 1 < oem.size() && oem[i + 1] == '\n')
                ++i;
        } else if (oem[i] == '\n') {
            body += '\r';
        } else {
            body += oem[i];
        }
    }
    if (!body.empty() && body.back() != '\r')
        body += '\r';
    return charset::ReplaceCyrillicEn(std::move(body), true);
}

std::string SignatureLines(const TEchoMessage& message, const TAreaGroup& group, const TComposeEnv& env)
{
    if (!message.area)
        return {};
    std::string lines;
    if (group.useTagline)
        lines += TaglineText(env);
    if (group.useTearline)
        lines += TearlineText(env);
    if (group.useOrigin)
        lines += OriginText(message, env);
    return lines;
}
