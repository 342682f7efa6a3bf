// Shared by the pattern compiler and the matcher: the flattened program, the node-kind tests, and
// what the buffer search needs of the matcher beyond RegexSearch: one attempt at one start
// position, and whether that attempt looked at the end of the text. An attempt that never did
// depends only on the bytes before the end, so it fails the same way when more text is appended;
// the buffer search uses that to avoid trying old start positions again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "textedit/Regex.h"

struct RegexInst {
    uint16_t kind = 0;
    uint16_t length = 0;
    int32_t target = -1;  // operator: exit; jump and skip: where to go
    int32_t loop = -1;    // loop mark of a repeat (operator and its jumps)
    bool single = false;  // repeat of one one-byte atom (operator of "*"/"@", first jump of "+"/"#")
    const unsigned char* bytes = nullptr;
};

struct RegexProgram {
    std::vector<RegexInst> insts;
    int loops = 0;
};

namespace regex_internal {

inline bool IsConsuming(uint16_t kind) { return kind >= 32 && kind <= 63; }
inline bool IsGroupStart(uint16_t kind) { return (kind & (RX_GROUP | RX_GROUPSTART)) == (RX_GROUP | RX_GROUPSTART); }
inline bool IsGroupEnd(uint16_t kind) { return (kind & (RX_GROUP | RX_GROUPEND)) == (RX_GROUP | RX_GROUPEND); }
inline bool IsOperator(uint16_t kind) { return (kind & RX_OPERATOR) != 0; }
inline bool IsAsciiWord(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace regex_internal

enum class RegexTry {
    NoMatch,
    Match,
    OutOfBudget,  ///< steps or backtracking memory ran out; counts as no match
};

struct RegexMatchEnv {
    const unsigned char* fold = nullptr;  ///< 256-entry map for comparing literals without case
    TextCodePage codePage = TextCodePage::Cp866;
    RegexBudget* budget = nullptr;
    int bolPos = 0;  ///< where "^" matches
};

/// Attempts a compiled pattern at single start positions, reusing its stacks between attempts.
class RegexRunner {
public:
    RegexRunner(const RegexPattern* compiled, const RegexMatchEnv& env);
    ~RegexRunner();
    /// One attempt at `start`. On a match the capture slots are filled. `touchedEnd` tells whether
    /// any node was evaluated at the end of the text.
    RegexTry MatchAt(const unsigned char* text, int length, int start, bool caseSensitive, int* captures,
                     bool* touchedEnd);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// True when the pattern starts with "^" (only the first position can match).
bool RegexIsAnchored(const RegexPattern* compiled);
/// The bytes a match can start with, when the pattern starts with a node that takes one byte.
/// Positions whose byte is not in the set need no attempt.
struct RegexStartFilter {
    bool active = false;  ///< false: any position may start a match
    int single = -1;      ///< the set's only byte, when it has one member
    bool bytes[256] = {};
};
RegexStartFilter RegexStartBytes(const RegexPattern* compiled, bool caseSensitive, const RegexMatchEnv& env);

/// The upper-case map of a code page as a 256-entry table.
const unsigned char* TextUpperTable(TextCodePage cp);
