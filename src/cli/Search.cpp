// search: the messages of an area that contain a text or match a pattern.

#include <cstring>
#include <ostream>

#include "charset/CodePages.h"
#include "charset/Charsets.h"
#include "cli/Commands.h"
#include "cli/MessageRecord.h"
#include "compose/MessageSearch.h"
#include "model/EchoArea.h"
#include "textedit/MessageMatch.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "search", "AREA TEXT [--regex] [--body] [--case] [--json]",
    "The messages whose sender, recipient or subject (with --body also the text) contain TEXT,\n"
    "one line each as list prints them. With --regex TEXT is a pattern of the program's own\n"
    "pattern language; with --body a pattern is matched against the text only.",
    {{"regex", nullptr, "TEXT is a pattern"},
     {"body", nullptr, "search the message texts too"},
     {"case", nullptr, "letter case matters"},
     {"json", nullptr, "one JSON object per message found"}}};

}  // namespace

int RunSearch(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.size() != 2)
        throw TUsageError("expected AREA and TEXT");
    TMsgSearchOpts options;
    options.text = charset::FromUtf8(args.positional[1], charset::kCp866);
    options.useRegexp = args.Has("regex");
    options.inBody = args.Has("body");
    options.caseSense = args.Has("case");
    const TMessageMatcher matcher(options);
    if (!matcher.PatternValid())
        throw TUsageError("'" + args.positional[1] + "' is not a valid pattern");

    auto core = LoadCore(inv);
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0]);
    auto printer = MakePrinter(args.Has("json"), inv.out);
    const bool byKludge = core->settings.charsetKludges;
    for (uint32_t n = 1; n <= area.MessageCount(); ++n) {
        MbHeader header;
        bool found;
        int set = charset::kCp866;
        std::unique_ptr<TEchoMessage> msg;
        if (matcher.NeedsBody()) {
            msg = area.OpenMessage(n);
            if (!msg)
                continue;  // an unreadable message does not match
            header = msg->header;
            set = MessageSet(msg.get(), byKludge);
            found = MatchesInSet(matcher, msg->body, header, set);
        } else {
            header = area.ReadHeader(n);
            // Only a header beyond ASCII reads differently in another set: only then the
            // message is opened for its kludges.
            if (byKludge && !IsAsciiHeader(header))
                if ((msg = area.OpenMessage(n)))
                    set = MessageSet(msg.get(), byKludge);
            found = MatchesInSet(matcher, {}, header, set);
        }
        if (found) {
            if (!msg)
                msg = area.OpenMessage(n);
            if (msg) {
                header = msg->header;  // with the addresses completed from the kludges
                set = MessageSet(msg.get(), byKludge);
            }
            const uint32_t id = MbNumberToId(area.Base(), n);
            printer->Item(HeaderRecord(n, id, header, set), HeaderLine(n, id, header, set));
        }
    }
    return kExitOk;
}

}  // namespace cli
