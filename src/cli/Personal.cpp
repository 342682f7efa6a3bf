// personal: the messages addressed to the user in every area, newest first.

#include "charset/CodePages.h"
#include "cli/Commands.h"
#include "cli/MessageRecord.h"
#include "compose/MessageSearch.h"
#include "config/Settings.h"
#include "model/EchoArea.h"
#include "model/PersonalMail.h"

namespace cli {

namespace {

// Tags come from the tosser configuration, written in the system's Windows code page.
std::string TagUtf8(const std::string& tag) { return charset::ToUtf8(tag, charset::kCp1251); }

const TCommandUsage kUsage{
    "personal", "[--unread] [--json]",
    "The messages addressed to any of the user's names in every configured area, newest first:\n"
    "area tag, then the fields of list (tab-separated). The exit status is 0 also when there are\n"
    "none, so that a cron job tells by the output whether there is mail.",
    {{"unread", nullptr, "only messages not yet read"}, {"json", nullptr, "one JSON object per message"}}};

}  // namespace

int RunPersonal(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (!args.positional.empty())
        throw TUsageError("personal takes no AREA argument");
    auto core = LoadCore(inv);
    // An empty list must mean "no mail", never "could not look": a configuration that gives no
    // areas fails, and an area that could not be opened is named.
    if (core->load.tosser.status == TosserReadStatus::CannotOpen || core->load.tosser.status == TosserReadStatus::NoTosser)
        throw TFailure(core->settings.iniPath + ": the tosser configuration gives no areas to search (see lorvanta-cli areas)");
    std::vector<TEchoArea*> areas;
    for (const TEchoAreaPtr& area : core->settings.areas) {
        if (!area->Base())
            inv.err << "lorvanta-cli personal: area '" << TagUtf8(area->Tag()) << "' (" << area->BasePath()
                    << "): its base cannot be opened, not searched\n";
        areas.push_back(area.get());
    }
    TPersonalScan scan(areas, PersonalNames(core->settings.names));
    scan.Run();
    const bool unreadOnly = args.Has("unread");
    auto printer = MakePrinter(args.Has("json"), inv.out);
    std::string ctrl, line;
    for (const TPersonalMessage& m : scan.TakeFound()) {
        if (unreadOnly && m.read)
            continue;
        // The fields as list gives them, addresses completed from the kludges.
        MbHeader header;
        if (!areas[m.area]->ReadListedHeader(m.number, header, ctrl)) {
            header = m.header;
            ctrl.clear();
        }
        // Texts in the set the message's control information names, as list reads them.
        const int set = ListedSet(*areas[m.area], m.number, header, ctrl, core->settings.charsetKludges);
        const std::string tag = TagUtf8(areas[m.area]->Tag());
        TRecord record;
        record["area"] = tag;
        record.update(HeaderRecord(m.number, m.id, header, set));
        record["read"] = m.read;
        line = Cell(tag) + "\t";
        AppendHeaderLine(line, m.number, m.id, header, set);
        printer->Item(record, line);
    }
    return kExitOk;
}

}  // namespace cli
