// Fuzz entries of the four tosser configuration readers. The input is the configuration file; for
// HPT its second half is a file that the first may include (as "inc", or as itself), so include
// handling is reached too. Paths go through a substitution into the scratch folder, as a DOS
// configuration does on this system.
//
// Input forms:
//   SquishConfig, AreasBbs, FastechoConfig  the file
//   HptConfig                               the main file as a length-prefixed part, the rest "inc"

#include <string>

#include "config/TosserConfig.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzInput.h"

namespace fuzzentry {
namespace {

TTosserReadContext Context(const ScratchDir& dir)
{
    TTosserReadContext context;
    context.mainAddress = {2, 5020, 1, 0};
    context.pathSubsts = {{"C:\\FIDO\\", dir.Path() + "/"}, {"", ""}};
    context.replSlash = true;
    return context;
}

// Every record must name a base kind and keep its strings whole; a record built from bytes
// outside the file would show up here as garbage only by luck, so the sanitizers do the real work.
void Check(const TTosserReadResult& result)
{
    for (const TAreaRecord& r : result.areas) {
        uint16_t kind = r.BaseKind();
        if (kind != kMbOpenMsgDir && kind != kMbOpenSquish && kind != kMbOpenJam)
            __builtin_trap();
        // An area without a base (passed through, or its line names none) is not listed: an
        // empty path would put the base's files wherever the program runs.
        if (r.path.empty() || (kind == kMbOpenMsgDir && r.path.back() != '/'))
            __builtin_trap();
    }
}

int ReadOne(const uint8_t* data, size_t size, TTosserReadResult (*reader)(const std::string&, const TTosserReadContext&))
{
    ScratchDir& dir = ScratchDir::Get();
    dir.Reset();
    FuzzInput in(data, size);
    dir.Write("config", in.Rest());
    Check(reader(dir.File("config"), Context(dir)));
    return 0;
}

}  // namespace

int SquishConfig(const uint8_t* data, size_t size) { return ReadOne(data, size, ReadSquishConfig); }
int AreasBbs(const uint8_t* data, size_t size) { return ReadOne(data, size, ReadAreasBbs); }
int FastechoConfig(const uint8_t* data, size_t size) { return ReadOne(data, size, ReadFastechoConfig); }

int HptConfig(const uint8_t* data, size_t size)
{
    ScratchDir& dir = ScratchDir::Get();
    dir.Reset();
    FuzzInput in(data, size);
    dir.Write("config", in.Part());
    dir.Write("inc", in.Rest());
    Check(ReadHptConfig(dir.File("config"), Context(dir)));
    return 0;
}

}  // namespace fuzzentry
