// delete: removes messages from an area.

#include <algorithm>
#include <ostream>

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
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // Each message is deleted by its id, looked up again just before: a number would name another
    // message once an earlier delete (ours or another program's) has moved the later ones.
    std::vector<uint32_t> ids;
    for (uint32_t n : numbers)
        ids.push_back(MbNumberToId(area.Base(), n));
    for (size_t i = 0; i < ids.size(); ++i) {
        const uint32_t n = ids[i] == 0xFFFFFFFFu ? 0 : MbIdToNumber(area.Base(), ids[i], kIdExact);
        if (n == 0)
            throw TFailure("message " + std::to_string(numbers[i]) + " (@" + std::to_string(ids[i]) + ") of '" +
                           area.Tag() + "' is gone: another program deleted it meanwhile");
        if (!area.DeleteMessage(n))
            throw TFailure("cannot delete message " + std::to_string(numbers[i]) + " of '" + area.Tag() +
                           "': " + LastBaseError());
    }
    return kExitOk;
}

}  // namespace cli
