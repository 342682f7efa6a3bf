// search: the messages of an area that contain a text or match a pattern.

#include <cstring>
#include <ostream>

#include "charset/CodePages.h"
#include "cli/Commands.h"
#include "cli/MessageRecord.h"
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
    auto field = [](const char* f, size_t size) { return std::string_view(f, strnlen(f, size)); };
    std::string ctrl, line;
    for (uint32_t n = 1; n <= area.MessageCount(); ++n) {
        MbHeader header;
        bool found;
        if (matcher.NeedsBody()) {
            auto msg = area.OpenMessage(n);
            if (!msg)
                continue;  // an unreadable message does not match
            header = msg->header;
            found = matcher.Matches(msg->body, field(header.fromName, sizeof header.fromName),
                                    field(header.toName, sizeof header.toName),
                                    field(header.subject, sizeof header.subject));
        } else {
            header = area.ReadHeader(n);
            found = matcher.Matches({}, field(header.fromName, sizeof header.fromName),
                                    field(header.toName, sizeof header.toName),
                                    field(header.subject, sizeof header.subject));
        }
        if (found) {
            if (!matcher.NeedsBody())
                area.ReadListedHeader(n, header, ctrl);  // with the addresses completed from the kludges
            const uint32_t id = MbNumberToId(area.Base(), n);
            line.clear();
            AppendHeaderItem(line, printer->Json(), n, id, header);
            printer->Formatted(line);
        }
    }
    return kExitOk;
}

}  // namespace cli
