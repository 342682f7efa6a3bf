// mark: sets or clears the read mark of messages.

#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "model/EchoArea.h"

namespace cli {

namespace {

const TCommandUsage kUsage{"mark", "AREA N... --read|--unread",
                         "Marks the messages read or unread, as the reading window does.",
                         {{"read", nullptr, "mark read"}, {"unread", nullptr, "mark unread"}}};

}  // namespace

int RunMark(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.Has("read") == args.Has("unread"))
        throw TUsageError("give exactly one of --read and --unread");
    if (args.positional.size() < 2)
        throw TUsageError("expected AREA and at least one message number");
    auto core = LoadCore(inv);
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0], TAccess::Write);
    const std::vector<uint32_t> numbers =
        MessageNumbers(area, std::vector<std::string>(args.positional.begin() + 1, args.positional.end()), false);
    const bool read = args.Has("read");
    // Ids first, then each id to its position right before its header is rewritten (see delete).
    std::vector<std::pair<uint32_t, uint32_t>> targets;
    for (uint32_t n : numbers)
        targets.emplace_back(n, area.UniqueId(n));
    for (const auto& [n, id] : targets) {
        if (id != 0 && area.SetReadMarkById(id, read))
            continue;
        if (id == 0 || MbLastError == MB_ENOTFOUND)
            throw TFailure("message " + std::to_string(n) + " of '" + area.Tag() +
                           "' has gone (another program removed it)");
        throw TFailure("cannot rewrite the header of message " + std::to_string(n) + " of '" + area.Tag() +
                       "': " + LastBaseError());
    }
    return kExitOk;
}

}  // namespace cli
