// Matching a message in its own set.

#include "compose/MessageSearch.h"

#include <string>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

bool MatchesInSet(const TMessageMatcher& matcher, std::string_view body, const MbHeader& h, int set)
{
    const std::string_view from = MbFieldText(h.fromName, sizeof h.fromName);
    const std::string_view to = MbFieldText(h.toName, sizeof h.toName);
    const std::string_view subject = MbFieldText(h.subject, sizeof h.subject);
    if (set == charset::kCp866)
        return matcher.Matches(body, from, to, subject);
    auto cp866 = [set](std::string_view text) { return charset::ConvertText(text, set, charset::kCp866); };
    return matcher.Matches(cp866(body), cp866(from), cp866(to), cp866(subject));
}

bool IsAsciiHeader(const MbHeader& h)
{
    for (std::string_view f : {MbFieldText(h.fromName, sizeof h.fromName), MbFieldText(h.toName, sizeof h.toName),
                               MbFieldText(h.subject, sizeof h.subject)})
        for (char c : f)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
    return true;
}

int ListedSet(TEchoArea& area, uint32_t number, const MbHeader& header, std::string_view ctrl, bool byKludge)
{
    if (!byKludge || IsAsciiHeader(header))
        return charset::kCp866;
    if (const std::optional<int> set = DeclaredCharsetOfControl(ctrl))
        return *set;
    if (area.IsMsgDir())
        if (const std::unique_ptr<TEchoMessage> msg = area.OpenMessage(number))
            return msg->ReadingCharset(true, charset::kCp866);
    return charset::kCp866;
}
