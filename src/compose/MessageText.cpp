// Message texts from outside the editor.

#include "compose/MessageText.h"

#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "compose/OutgoingCharset.h"
#include "compose/Signatures.h"
#include "model/EchoMessage.h"

std::string StoredBodyFromUtf8(std::string_view utf8) { return StoredBodyIn(utf8, charset::kCp866); }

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
    return ComposerTextIn(lines, env, message.textSet);
}
