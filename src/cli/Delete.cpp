// delete: removes messages from an area.

#include <algorithm>
#include <ostream>

#include "cli/Commands.h"
#include "model/EchoArea.h"

namespace cli {

namespace {

const TCommandUsage kUsage{"delete", "AREA N...",
                         "Deletes the messages with the given numbers. All numbers are checked before\n"
                         "anything is deleted.",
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
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0]);
    std::vector<uint32_t> numbers =
        MessageNumbers(area, std::vector<std::string>(args.positional.begin() + 1, args.positional.end()), false);
    // Deleting renumbers every later message, so the highest goes first and the numbers given
    // keep naming the messages the user meant.
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (uint32_t n : numbers)
        if (!area.DeleteMessage(n))
            throw TFailure("cannot delete message " + std::to_string(n) + " of '" + area.Tag() +
                           "': message base error " + std::to_string(MbLastError));
    return kExitOk;
}

}  // namespace cli
