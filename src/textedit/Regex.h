// The pattern language of the editor's Find and Replace and of the message search: its own operator
// set ("@" and "#" as minimal repeats, "{" "}" as groups without capture, "\C" and "\c" switching
// case sensitivity inside a pattern, "<" ">" as word boundaries, "|" binding to single atoms), the
// compiled form (a doubly linked list of nodes in pattern order) and a backtracking matcher.
// Patterns and texts are byte strings in the code page of the text.
//
// The matcher keeps its backtracking state on an explicit stack, so no text length can exhaust the
// machine stack, and every search runs under a step budget: a pattern that would take too long
// (nested repeats over a long text) gives up and reports no match instead of hanging the program.
#pragma once

#include <cstdint>
#include <memory>

#include "textedit/TextCodePage.h"

/// Node kinds. Group and operator nodes carry flag bits in the high byte.
enum : uint16_t {
    RX_NOP = 0,          ///< exit point of an operator
    RX_JUMP = 1,         ///< jump to the node in data
    RX_SKIP = 2,         ///< end of the left branch of an alternation: skip the right branch
    RX_BOL = 3,          ///< "^"
    RX_EOL = 4,          ///< "$"
    RX_WORDSTART = 5,    ///< "<"
    RX_WORDEND = 6,      ///< ">"
    RX_CASE = 7,         ///< "\C": compare case-sensitively from here on
    RX_NOCASE = 8,       ///< "\c": ignore case from here on
    RX_END = 31,         ///< end of pattern: success
    RX_ANY = 33,         ///< "."
    RX_CLASS = 34,       ///< "[...]": data is a 32-byte bitmap
    RX_NOTCLASS = 35,    ///< "[^...]"
    RX_LITERAL = 36,     ///< the bytes in data
    RX_BLANK = 37,       ///< "\s": tab, LF, CR, space
    RX_NONBLANK = 38,    ///< "\S"
    RX_UPPER = 39,       ///< "\U"
    RX_LOWER = 40,       ///< "\L"
    RX_DIGIT = 41,       ///< "\d"
    RX_NONDIGIT = 42,    ///< "\D"
    RX_ALNUM = 43,       ///< "\w"
    RX_NONALNUM = 44,    ///< "\W"

    RX_GROUP = 0x0100,     ///< group marker
    RX_GROUPSTART = 0x0200,
    RX_GROUPEND = 0x0400,
    RX_NUMBERED = 0x0800,  ///< capturing group; the low byte is its number
    RX_OPERATOR = 0x1000,  ///< operator node; the low byte is the operator character
    RX_GREEDY = 0x0800,    ///< with RX_OPERATOR: tries the atom before the exit
};

/// One node of a compiled pattern.
struct RegexNode {
    uint16_t kind = RX_NOP;
    uint16_t length = 0;        ///< bytes of data for a literal or a class
    RegexNode* previous = nullptr;
    RegexNode* next = nullptr;
    /// Literal bytes or a class bitmap (owned), or the partner node: an operator's exit, a jump's
    /// target, a skip's exit, a group end's start (not owned).
    void* data = nullptr;
    int32_t index = 0;          ///< position in the list
};

struct RegexProgram;

/// A compiled pattern: the node list, first to the end node.
struct RegexPattern {
    RegexNode* first = nullptr;
    RegexNode* last = nullptr;
    int groupCount = 0;
    RegexProgram* program = nullptr;  ///< the list flattened for the matcher
};

/// Steps a search may take. One budget can be shared by several searches (the buffer search does
/// so); once it is spent every search reports no match and `exhausted` is set.
struct RegexBudget {
    static constexpr int64_t kDefaultSteps = 40'000'000;
    int64_t steps = kDefaultSteps;
    bool exhausted = false;
};

constexpr int kRegexSlots = 128;  ///< slot n: start of group n, slot 64 + n: its end; 0/64 the match

/// Compiles a pattern (a terminated byte string). Null when it is empty or invalid, or memory ran
/// out. Group numbers start again at 1 for every pattern.
RegexPattern* RegexCompile(const char* pattern);

/// Looks for the first match that starts at or after `from` within the first `length` bytes of
/// `text` and fills the 128 capture slots (-1 when unset). "^" matches at `from`. Case mode starts
/// from `caseSensitive`; letters are classified and upper-cased in `codePage`. With a null budget
/// the search gets a budget of its own.
bool RegexSearch(const RegexPattern* compiled, const char* text, int length, int from, int* captures,
                 bool caseSensitive, TextCodePage codePage = TextCodePage::Cp866,
                 RegexBudget* budget = nullptr);

void RegexFree(RegexPattern* compiled);

struct RegexDeleter {
    void operator()(RegexPattern* p) const { RegexFree(p); }
};
using RegexHandle = std::unique_ptr<RegexPattern, RegexDeleter>;
