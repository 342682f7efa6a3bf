// The pieces every command of lorvanta-cli shares: exit codes, the option parser over a table of
// options, the errors a command raises, the loaded core (settings, strings, areas) and the
// resolution of AREA and number arguments.
//
// A command reports a failure by throwing TFailure (exit status 1) or TUsageError (exit status
// 2); Main turns either into one line on stderr. Nothing else of the tool throws on purpose.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/MessageStrings.h"
#include "config/ProgramState.h"
#include "config/Settings.h"

class TEchoArea;

namespace cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

/// A failure the command found and reports (exit status 1).
class TFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Wrong use: an unknown option, a missing or malformed argument (exit status 2).
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One option of a command.
struct TOptionUsage {
    const char* name;   ///< without the leading "--"
    const char* value;  ///< name of its value in the help ("N", "FILE"), null for a switch
    const char* help;
};

/// The usage of one command: its synopsis line, what it does, its options.
struct TCommandUsage {
    const char* name;
    const char* synopsis;  ///< arguments after the command name
    const char* description;
    std::vector<TOptionUsage> options;
};

/// Parsed arguments: positional ones in order, options by name (a repeated option keeps every
/// value; a switch has one empty value per occurrence).
struct TArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>, std::less<>> options;

    bool Has(std::string_view name) const { return options.find(name) != options.end(); }
    /// The last value given for `name`, or null.
    const std::string* Value(std::string_view name) const;
};

/// What a command runs with.
struct TInvocation {
    std::vector<std::string> args;  ///< the arguments after the command name
    std::string dir;                ///< the settings folder (--dir), "" for the working directory
    std::string startDir;           ///< the working directory the tool was started in
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    std::string command = {};       ///< the command's name, for notes on stderr

    /// A path argument as the user meant it: relative to the directory the tool was started in.
    std::string UserPath(const std::string& path) const;
};

/// Parses `inv.args` by `usage`. "--help" prints the usage to `inv.out` and gives false (the
/// command then ends with status 0). Options may stand anywhere; "--" ends them. Throws
/// TUsageError for an unknown option or a missing value.
bool ParseArgs(const TCommandUsage& usage, const TInvocation& inv, TArgs& args);
/// The usage text of a command.
std::string UsageText(const TCommandUsage& usage);

/// The core as the program has it after its start-up.
struct TCore {
    TSettings settings;
    TMessageStrings strings;
    TProgramLoadResult load;
    /// Areas opened from "jam:", "squish:" and "msg:" arguments, owned here.
    std::vector<TEchoAreaPtr> directAreas;
    /// The shipped files whose texts stand in for ones missing from the settings folder
    /// ("lorvanta.str", "export.tpl" ...), and whether a command has said so yet.
    std::vector<std::string> shippedStandIns;
    mutable bool standInsNoted = false;
};

/// Starts the message base layer and loads the settings of the settings folder (changing the
/// working directory to it first when one was given, since the program resolves the relative
/// paths of its settings from there). Throws TFailure when the folder does not exist or the
/// settings file exists but cannot be read.
std::unique_ptr<TCore> LoadCore(const TInvocation& inv);

/// What a command does to the area it resolves.
enum class TAccess { Read, Write };

/// Says once on stderr which shipped texts stand in for files missing from the settings folder;
/// called by the commands that use the strings file or the templates.
void NoteShippedStandIns(const TCore& core, const TInvocation& inv);

/// The area an AREA argument names: a configured tag or a base named directly; only this area's
/// base is opened. Throws TUsageError for a malformed argument and TFailure for an unknown tag or
/// a base that cannot be opened. A base that may only be read is refused for Write (TFailure) and
/// noted once on stderr for Read.
TEchoArea& ResolveArea(TCore& core, const TInvocation& inv, const std::string& text,
                       TAccess access = TAccess::Read);

/// The text of a message base error with the system's reason when there is one ("cannot write:
/// No space left on device").
std::string BaseErrorText(uint16_t code, int sysError);
/// BaseErrorText of MbLastError and MbLastSysError.
std::string LastBaseError();
/// ": " and the system's text for errno, or "" when errno is 0 (set it to 0 before the call).
std::string SystemReason();

/// A message argument: a number 1 ... the area's count (decimal digits), or "@ID", the unique id
/// list prints, which keeps naming the same message while other programs delete and add. Throws
/// TUsageError for a text that is neither and TFailure for a number outside the area or an id
/// no message of the area has.
uint32_t MessageNumber(const TEchoArea& area, const std::string& text);
/// Several numbers, every one resolved before the caller acts on any; none given means every
/// message of the area when `allWhenNone`.
std::vector<uint32_t> MessageNumbers(const TEchoArea& area, const std::vector<std::string>& texts,
                                     bool allWhenNone);

/// An address argument "zone:net/node[.point]"; throws TUsageError naming `what` otherwise.
TFidoAddr ParseAddressArg(const std::string& text, const char* what);

/// The text of a fixed header field (NUL-terminated within its size) as UTF-8 from CP866.
std::string FieldUtf8(const char* field, size_t size);
/// CP866 bytes as UTF-8.
std::string OemUtf8(std::string_view text);
/// `text` with each line end, a CR or a CR LF, as the LF a terminal wants.
std::string TerminalLines(std::string_view text);

}  // namespace cli
