// lastread: shows or sets the last-read message of the user's first name.

#include <cerrno>
#include <ostream>

#include "charset/CodePages.h"
#include "cli/Commands.h"
#include "model/EchoArea.h"
#include "model/LastReadMark.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "lastread", "AREA [--set N]",
    "Shows the number of the last-read message, the one the reading window opens the area at\n"
    "(1 when no mark is stored, 0 for an empty area), or sets it. The tosser's last-read file\n"
    "gets the message's unique id, so a purge of older messages does not move the mark.",
    {{"set", "N", "make message N the last-read one"}}};

}  // namespace

int RunLastRead(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.size() != 1)
        throw TUsageError("expected one AREA argument");
    auto core = LoadCore(inv);
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0]);
    const std::string& user = core->settings.names.front();
    if (const std::string* v = args.Value("set")) {
        const uint32_t number = MessageNumber(area, *v);
        errno = 0;
        if (!StoreLastReadPosition(area, user, number - 1)) {
            const std::string why = SystemReason();
            throw TFailure("cannot store the last-read mark of '" + area.Tag() + "' for " + user +
                           ": its last-read file cannot be written" + why);
        }
        return kExitOk;
    }
    inv.out << (area.MessageCount() == 0 ? 0 : LastReadPosition(area, user) + 1) << '\n';
    return kExitOk;
}

}  // namespace cli
