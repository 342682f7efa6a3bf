// list: one line per message of an area.

#include "cli/Commands.h"
#include "cli/MessageRecord.h"
#include "compose/MessageSearch.h"
#include "model/EchoArea.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "list", "AREA [--json]",
    "One line per message: number, unique id, from, to, subject, origin and destination address,\n"
    "written, arrived, attributes (tab-separated). Texts are read in the set the message's CHRS\n"
    "kludge names (CP866 without one). AREA is a configured tag or jam:PATH,\n"
    "squish:PATH or msg:DIR, optionally followed by ,echo ,net or ,local.",
    {{"json", nullptr, "one JSON object per message"}}};

}  // namespace

int RunList(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.size() != 1)
        throw TUsageError("expected one AREA argument");
    auto core = LoadCore(inv);
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0]);
    auto printer = MakePrinter(args.Has("json"), inv.out);
    // Only what a line needs: the header and the control information (addresses the base keeps
    // only in kludges are filled in from it), never the text; only the form asked for is built.
    std::string ctrl, line;
    for (uint32_t n = 1; n <= area.MessageCount(); ++n) {
        MbHeader header;
        if (!area.ReadListedHeader(n, header, ctrl))
            header = area.ReadHeader(n);
        const uint32_t id = MbNumberToId(area.Base(), n);
        const int set = ListedSet(area, n, header, ctrl, core->settings.charsetKludges);
        line.clear();
        AppendHeaderItem(line, printer->Json(), n, id, header, set);
        printer->Formatted(line);
    }
    return kExitOk;
}

}  // namespace cli
