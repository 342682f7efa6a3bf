// What the tosser configuration readers produce: the tosser types, one record per area found, and
// the result of reading a configuration with the issues worth telling the user. Kept apart from
// the readers so that the settings record can carry a read's result without including them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "msgbase/MsgBase.h"

/// The tosser types as [Tosser] Type stores them. Stored in the settings file; never renumber.
enum class TosserType : int {
    Fastecho = 0,
    Squish = 1,
    Hpt = 2,
    AreasBbs = 3,
};

/// Everything an area object is made from, as a reader found it.
struct TAreaRecord {
    std::string tag;
    /// Base path after substitution: the base name without extension for Squish and JAM, the
    /// folder with its trailing separator for *.msg.
    std::string path;
    /// Base kind bit (kMbOpenMsgDir, kMbOpenSquish or kMbOpenJam), with kMbOpenEcho or
    /// kMbOpenLocal as the reader gives them.
    uint16_t flags = 0;
    TFidoAddr address;  ///< the address the area is kept under
    std::string description;
    std::string group;  ///< the tosser's group name or letter; may be empty
    int kind = 1;       ///< 0 netmail, 1 echomail, 2 local, bad or dupe area

    /// The base kind bit alone.
    uint16_t BaseKind() const { return flags & (kMbOpenMsgDir | kMbOpenSquish | kMbOpenJam); }
};

/// What the readers need besides the file: the main address and the path rules.
struct TTosserReadContext {
    TFidoAddr mainAddress;
    std::vector<std::pair<std::string, std::string>> pathSubsts;  ///< (from, to), in order
    bool replSlash = false;
};

enum class TosserReadStatus {
    Read,        ///< the configuration was read (lines that fit no rule were skipped)
    NoTosser,    ///< the type is none of the four: nothing was read
    CannotOpen,  ///< the configuration file could not be opened or read: no areas
    Truncated,   ///< a Fastecho file ended early or was inconsistent: the areas before that point
};

/// Something worth telling the user about a configuration that was read anyway.
struct TTosserIssue {
    enum class Kind {
        LongLine,         ///< a line longer than the limit was cut there; reading went on
        MissingInclude,   ///< an included file could not be found or opened
        IncludeLoop,      ///< a file includes itself, directly or through others: not followed
        RepeatedInclude,  ///< a file already read was included again: not read twice
        IncludeTooDeep,   ///< includes nested deeper than kMaxIncludeDepth: this one not followed
    };
    Kind kind;
    std::string file;  ///< the file in which the line stands
    int line = 0;      ///< 1-based line number
    std::string name;  ///< the include name as written (include issues)
};

struct TTosserReadResult {
    TosserReadStatus status = TosserReadStatus::Read;
    std::vector<TAreaRecord> areas;
    std::vector<TTosserIssue> issues;
};
