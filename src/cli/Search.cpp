// search: the messages of an area that contain a text or match a pattern.

#include <cstring>
#include <ostream>

#include "charset/CodePages.h"
#include "charset/Charsets.h"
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
    const bool byKludge = core->settings.charsetKludges;
    auto field = [](const char* f, size_t size) { return std::string_view(f, strnlen(f, size)); };
    // The matcher compares CP866 text: a message in another set is matched in CP866 form.
    auto inCp866 = [](std::string_view text, int set) { return charset::ConvertText(text, set, charset::kCp866); };
    auto matches = [&](std::string_view body, const MbHeader& h, int set) {
        return matcher.Matches(inCp866(body, set), inCp866(field(h.fromName, sizeof h.fromName), set),
                               inCp866(field(h.toName, sizeof h.toName), set),
                               inCp866(field(h.subject, sizeof h.subject), set));
    };
    auto ascii = [&](const MbHeader& h) {
        for (std::string_view f : {field(h.fromName, sizeof h.fromName), field(h.toName, sizeof h.toName),
                                   field(h.subject, sizeof h.subject)})
            for (char c : f)
                if ((unsigned char)c >= 0x80)
                    return false;
        return true;
    };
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
            found = matches(msg->body, header, set);
        } else {
            header = area.ReadHeader(n);
            // Only a header beyond ASCII reads differently in another set: only then the
            // message is opened for its kludges.
            if (byKludge && !ascii(header))
                if ((msg = area.OpenMessage(n)))
                    set = MessageSet(msg.get(), byKludge);
            found = matches({}, header, set);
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
