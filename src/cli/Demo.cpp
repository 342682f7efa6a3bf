// demo: a complete point setup for trying the program.

#include <ostream>

#include "cli/Commands.h"
#include "cli/Resources.h"
#include "demo/DemoSetup.h"
#include "msgbase/MsgBase.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "demo", "DIR",
    "Creates a complete point setup in DIR (which must not exist or be empty): an HPT configuration\n"
    "(fidoconfig) with a netmail *.msg area, JAM and Squish echo areas and a bad-mail area, bases\n"
    "with a few dozen Russian messages, a small nodelist and point list, the shipped lorvanta.str\n"
    "and templates, and lorvanta.ini pointing at all of it. Start the program (or lorvanta-cli) in\n"
    "DIR.",
    {}};

}  // namespace

int RunDemo(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.size() != 1 || args.positional[0].empty())
        throw TUsageError("expected one folder DIR");
    uint16_t record[5] = {2, 2, 0, 0, 0};
    MbStartup(record);
    std::vector<TDemoFile> shipped;
    for (const TResourceFile& f : ShippedFiles())
        shipped.push_back(TDemoFile{std::string(f.name), std::string(f.bytes)});
    const std::string dir = inv.UserPath(args.positional[0]);
    const TDemoResult result = WriteDemoSetup(dir, shipped);
    switch (result.status) {
    case TDemoStatus::Created: break;
    case TDemoStatus::NotEmpty: throw TFailure(args.positional[0] + ": exists and is not empty; nothing was written");
    case TDemoStatus::CannotWrite: throw TFailure(result.path + ": cannot be written");
    }
    inv.out << "demo point setup created in " << args.positional[0] << '\n';
    return kExitOk;
}

}  // namespace cli
