// delete: removes messages from an area.

#include <algorithm>
#include <ostream>
#include <utility>

#include "cli/Commands.h"
#include "model/EchoArea.h"

namespace cli {

namespace {

const TCommandUsage kUsage{"delete", "AREA N...",
                         "Deletes the messages with the given numbers or ids (@ID, as list prints it).\n"
                         "All of them are checked before anything is deleted.",
                         {}};

}  // namespace

int RunDelete(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.size() < 2)
        throw TUsageError("expected AREA and at least one message number");
    auto core = LoadCore(inv);
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0], TAccess::Write);
    std::vector<uint32_t> numbers =
        MessageNumbers(area, std::vector<std::string>(args.positional.begin() + 1, args.positional.end()), false);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // Each number becomes its message's unique id before anything is deleted; each id is mapped
    // back to a position right before its delete, so neither our own deletes nor a tosser
    // working in the same base meanwhile make a later number name another message.
    std::vector<std::pair<uint32_t, uint32_t>> targets;  // number as given, unique id
    for (uint32_t n : numbers)
        targets.emplace_back(n, area.UniqueId(n));
    for (const auto& [n, id] : targets) {
        if (id != 0 && area.DeleteById(id))
            continue;
        if (id == 0 || MbLastError == MB_ENOTFOUND)
            throw TFailure("message " + std::to_string(n) + " of '" + area.Tag() +
                           "' has gone (another program removed it)");
        throw TFailure("cannot delete message " + std::to_string(n) + " of '" + area.Tag() +
                       "': " + LastBaseError());
    }
    return kExitOk;
}

}  // namespace cli
