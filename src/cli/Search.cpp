// search: the messages of an area that contain a text or match a pattern.

#include <cstring>
#include <ostream>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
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
    std::string ctrl, line;
    for (uint32_t n = 1; n <= area.MessageCount(); ++n) {
        MbHeader header;
        bool found;
        // Each message is matched in the set its kludges name.
        int set = charset::kCp866;
        if (matcher.NeedsBody()) {
            auto msg = area.OpenMessage(n);
            if (!msg)
                continue;  // an unreadable message does not match
            header = msg->header;
            set = MessageSet(msg.get(), byKludge);
            found = MatchesInSet(matcher, msg->body, header, set);
        } else {
            // With the addresses completed from the kludges, which also name the set.
            if (!area.ReadListedHeader(n, header, ctrl))
                header = area.ReadHeader(n);
            set = ListedSet(area, n, header, ctrl, byKludge);
            found = MatchesInSet(matcher, {}, header, set);
        }
        if (found) {
            const uint32_t id = MbNumberToId(area.Base(), n);
            line.clear();
            AppendHeaderItem(line, printer->Json(), n, id, header, set);
            printer->Formatted(line);
        }
    }
    return kExitOk;
}

}  // namespace cli
