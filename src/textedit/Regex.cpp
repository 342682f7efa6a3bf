// Matcher of the pattern language.
//
// Matching walks the flattened program with a position, a case mode and an explicit stack. The
// stack holds alternatives to resume and a trail of values to put back (capture slots, loop marks)
// when the matcher backtracks past the point where they were written. Invariants:
//  (1) Every step and every byte a repeat consumes is paid from the budget; an empty budget ends
//      the search with no match.
//  (2) A repetition whose last pass consumed nothing starts no further pass (the loop mark holds
//      where the pass began), so no pattern loops without consuming.
//  (3) A capture slot keeps the offset of the first pass through its marker on the successful
//      path: it is written only while it is unset and reset when the matcher backs out.
//  (4) A repeat of a single one-byte atom keeps one stack entry however many bytes it takes, so
//      ".*" over a long text costs no stack.

#include "textedit/Regex.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "textedit/RegexInternal.h"

using namespace regex_internal;

namespace {

constexpr size_t kMaxStackEntries = 8u << 20;
constexpr int32_t kNoMark = INT32_MIN;

enum : uint8_t { kAlt, kRestoreSlot, kRestoreLoop, kGreedyRun, kLazyRun };

struct Frame {
    uint8_t type;
    uint8_t caseSensitive;
    int32_t a;  // alt: pc; restore: index; runs: exit pc
    int32_t b;  // alt: pos; restore: old value; runs: lowest position (greedy) / atom pc (lazy)
    int32_t c;  // runs: next position to try
};

class Matcher {
public:
    Matcher(const RegexProgram& prog, const RegexMatchEnv& env)
        : m_prog(prog), m_env(env), m_fold(env.fold != nullptr ? env.fold : TextUpperTable(env.codePage))
    {
    }

    RegexTry Run(const unsigned char* text, int len, int start, bool caseSensitive, int* captures,
                 bool* touchedEnd);
    /// Whether a one-byte node takes `byte` (case-sensitively for a literal).
    bool Test(const RegexInst& in, unsigned char byte)
    {
        m_text = &byte;
        m_len = 1;
        return One(in, 0, true);
    }

private:
    bool One(const RegexInst& in, int pos, bool cs) const;
    bool Push(Frame f)
    {
        if (m_stack.size() >= kMaxStackEntries)
            return false;
        m_stack.push_back(f);
        return true;
    }

    const RegexProgram& m_prog;
    const unsigned char* m_text = nullptr;
    int m_len = 0;
    RegexMatchEnv m_env;
    const unsigned char* m_fold;
    std::vector<Frame> m_stack;
    std::vector<int32_t> m_loops;
    int* m_captures = nullptr;
    bool m_dirty = true;
};

bool Matcher::One(const RegexInst& in, int pos, bool cs) const
{
    const unsigned char c = m_text[pos];
    switch (in.kind) {
    case RX_ANY: return true;
    case RX_CLASS: return (in.bytes[c >> 3] >> (c & 7)) & 1;
    case RX_NOTCLASS: return !((in.bytes[c >> 3] >> (c & 7)) & 1);
    case RX_LITERAL: return cs ? c == in.bytes[0] : m_fold[c] == m_fold[in.bytes[0]];
    case RX_BLANK: return c == 9 || c == 10 || c == 13 || c == 32;
    case RX_NONBLANK: return !(c == 9 || c == 10 || c == 13 || c == 32);
    case RX_UPPER: return TextIsUpper(m_env.codePage, c);
    case RX_LOWER: return TextIsLower(m_env.codePage, c);
    case RX_DIGIT: return TextIsDigit(c);
    case RX_NONDIGIT: return !TextIsDigit(c);
    case RX_ALNUM: return TextIsAlnum(m_env.codePage, c);
    case RX_NONALNUM: return !TextIsAlnum(m_env.codePage, c);
    default: return false;
    }
}

RegexTry Matcher::Run(const unsigned char* text, int len, int start, bool caseSensitive, int* captures,
                      bool* touchedEnd)
{
    m_text = text;
    m_len = len;
    const std::vector<RegexInst>& insts = m_prog.insts;
    RegexBudget& budget = *m_env.budget;
    // A failed attempt leaves every slot and loop mark as it found them (each write is trailed),
    // so they need resetting only after a match or an aborted attempt.
    if (m_dirty || captures != m_captures) {
        m_stack.clear();
        m_loops.assign(size_t(m_prog.loops), kNoMark);
        for (int i = 0; i < kRegexSlots; ++i)
            captures[i] = -1;
        m_captures = captures;
    }
    m_dirty = true;
    bool touched = false;
    int pc = 0;
    int pos = start;
    bool cs = caseSensitive;

    auto outOfBudget = [&]() {
        budget.exhausted = true;
        budget.steps = 0;
        if (touchedEnd != nullptr)
            *touchedEnd = touched;
        return RegexTry::OutOfBudget;
    };
    auto setLoop = [&](int loop, int32_t value) {
        if (m_loops[size_t(loop)] == value)
            return true;
        if (!Push(Frame{kRestoreLoop, 0, loop, m_loops[size_t(loop)], 0}))
            return false;
        m_loops[size_t(loop)] = value;
        return true;
    };
    // Greedy run of a one-byte atom from `pos`; leaves pos after the last byte taken.
    auto greedyRun = [&](const RegexInst& atom, int lowest, int exitPc) {
        while (pos < m_len && One(atom, pos, cs)) {
            ++pos;
            if (--budget.steps < 0)
                return false;
        }
        if (pos >= m_len)
            touched = true;
        if (pos > lowest && !Push(Frame{kGreedyRun, uint8_t(cs), exitPc, lowest, pos - 1}))
            return false;
        pc = exitPc;
        return true;
    };

    if (budget.exhausted || budget.steps <= 0)
        return outOfBudget();

    while (true) {
        bool ok = true;
        bool memoryOut = false;
        if (--budget.steps < 0)
            return outOfBudget();
        if (pos >= m_len)
            touched = true;
        const RegexInst& in = insts[size_t(pc)];
        switch (in.kind) {
        case RX_NOP:
            ++pc;
            break;
        case RX_END:
            captures[0] = start;
            captures[64] = pos;
            if (touchedEnd != nullptr)
                *touchedEnd = touched;
            return RegexTry::Match;
        case RX_SKIP:
            pc = in.target;
            break;
        case RX_JUMP:
            if (in.target < pc) {
                // Back to a repeat's decision; a pass that consumed nothing ends the repeat.
                if (m_loops[size_t(in.loop)] == pos) {
                    pc = insts[size_t(in.target)].target;
                } else {
                    memoryOut = !setLoop(in.loop, pos);
                    pc = in.target;
                }
            } else if (in.single) {
                // "+" or "#" of a one-byte atom: one byte, then as a "*" or "@" would.
                const RegexInst& op = insts[size_t(pc + 1)];
                const RegexInst& atom = insts[size_t(pc + 2)];
                if (pos >= m_len || !One(atom, pos, cs)) {
                    ok = false;
                    break;
                }
                ++pos;
                if (op.kind & RX_GREEDY) {
                    if (!greedyRun(atom, pos, op.target))
                        return outOfBudget();
                } else {
                    memoryOut = !Push(Frame{kLazyRun, uint8_t(cs), op.target, pc + 2, pos});
                    pc = op.target;
                }
            } else {
                if (in.loop >= 0)
                    memoryOut = !setLoop(in.loop, pos);
                pc = in.target;
            }
            break;
        case RX_BOL:
            ok = pos == m_env.bolPos;
            ++pc;
            break;
        case RX_EOL:
            ok = pos == m_len;
            ++pc;
            break;
        case RX_WORDSTART:
            ok = pos < m_len && (pos == 0 || (IsAsciiWord(m_text[pos]) && !IsAsciiWord(m_text[pos - 1])));
            ++pc;
            break;
        case RX_WORDEND:
            ok = pos > 0 && (pos == m_len || (!IsAsciiWord(m_text[pos]) && IsAsciiWord(m_text[pos - 1])));
            ++pc;
            break;
        case RX_CASE:
            cs = true;
            ++pc;
            break;
        case RX_NOCASE:
            cs = false;
            ++pc;
            break;
        default:
            if (IsConsuming(in.kind)) {
                if (in.kind == RX_LITERAL && in.length != 1) {
                    if (pos + in.length > m_len) {
                        touched = true;
                        ok = false;
                        break;
                    }
                    for (int i = 0; i < in.length && ok; ++i) {
                        unsigned char t = m_text[pos + i];
                        ok = cs ? t == in.bytes[i] : m_fold[t] == m_fold[in.bytes[i]];
                    }
                    pos += in.length;
                } else {
                    ok = pos < m_len && One(in, pos, cs);
                    ++pos;
                }
                ++pc;
            } else if (in.kind & RX_GROUP) {
                if (in.kind & RX_NUMBERED) {
                    int slot = (in.kind & 0x3F) + ((in.kind & RX_GROUPEND) ? 64 : 0);
                    if (captures[slot] == -1) {
                        memoryOut = !Push(Frame{kRestoreSlot, 0, slot, -1, 0});
                        captures[slot] = pos;
                    }
                }
                ++pc;
            } else if (IsOperator(in.kind)) {
                const int op = in.kind & 0xFF;
                const bool greedy = (in.kind & RX_GREEDY) != 0;
                if (in.loop >= 0 && !setLoop(in.loop, pos)) {
                    memoryOut = true;
                    break;
                }
                if (in.single) {
                    const RegexInst& atom = insts[size_t(pc + 1)];
                    if (greedy) {
                        if (!greedyRun(atom, pos, in.target))
                            return outOfBudget();
                    } else {
                        memoryOut = !Push(Frame{kLazyRun, uint8_t(cs), in.target, pc + 1, pos});
                        pc = in.target;
                    }
                } else if (greedy || op == '?' || op == '|') {
                    memoryOut = !Push(Frame{kAlt, uint8_t(cs), in.target, pos, 0});
                    ++pc;
                } else {
                    memoryOut = !Push(Frame{kAlt, uint8_t(cs), pc + 1, pos, 0});
                    pc = in.target;
                }
            } else {
                ok = false;
            }
            break;
        }
        if (memoryOut)
            return outOfBudget();
        if (ok)
            continue;

        // Backtrack to the newest alternative, putting back what was written after it.
        bool resumed = false;
        while (!m_stack.empty() && !resumed) {
            Frame& f = m_stack.back();
            switch (f.type) {
            case kRestoreSlot:
                captures[f.a] = f.b;
                m_stack.pop_back();
                break;
            case kRestoreLoop:
                m_loops[size_t(f.a)] = f.b;
                m_stack.pop_back();
                break;
            case kAlt:
                pc = f.a;
                pos = f.b;
                cs = f.caseSensitive;
                m_stack.pop_back();
                resumed = true;
                break;
            case kGreedyRun:
                pc = f.a;
                pos = f.c;
                cs = f.caseSensitive;
                if (f.c > f.b)
                    --f.c;
                else
                    m_stack.pop_back();
                resumed = true;
                break;
            case kLazyRun: {
                if (--budget.steps < 0)
                    return outOfBudget();
                int p = f.c;
                cs = f.caseSensitive;
                if (p >= m_len)
                    touched = true;
                if (p < m_len && One(insts[size_t(f.b)], p, cs)) {
                    f.c = p + 1;
                    pc = f.a;
                    pos = p + 1;
                    resumed = true;
                } else {
                    m_stack.pop_back();
                }
                break;
            }
            }
        }
        if (!resumed) {
            if (touchedEnd != nullptr)
                *touchedEnd = touched;
            m_dirty = false;
            return RegexTry::NoMatch;
        }
    }
}


}  // namespace


struct RegexRunner::Impl {
    Impl(const RegexPattern* compiled, const RegexMatchEnv& env) : matcher(*compiled->program, env) {}
    Matcher matcher;
};

RegexRunner::RegexRunner(const RegexPattern* compiled, const RegexMatchEnv& env)
    : m_impl(std::make_unique<Impl>(compiled, env))
{
}

RegexRunner::~RegexRunner() = default;

RegexTry RegexRunner::MatchAt(const unsigned char* text, int length, int start, bool caseSensitive,
                              int* captures, bool* touchedEnd)
{
    try {
        return m_impl->matcher.Run(text, length, start, caseSensitive, captures, touchedEnd);
    } catch (const std::bad_alloc&) {
        return RegexTry::OutOfBudget;
    }
}

RegexStartFilter RegexStartBytes(const RegexPattern* compiled, bool caseSensitive, const RegexMatchEnv& env)
{
    RegexStartFilter f;
    const RegexNode* first = compiled->first;
    if (!IsConsuming(first->kind))
        return f;
    const unsigned char* fold = env.fold != nullptr ? env.fold : TextUpperTable(env.codePage);
    RegexInst in;
    in.kind = first->kind;
    in.length = 1;
    in.bytes = static_cast<const unsigned char*>(first->data);
    RegexMatchEnv local = env;
    local.fold = fold;
    RegexProgram none;
    Matcher probe(none, local);
    int members = 0;
    for (int b = 0; b < 256; ++b) {
        const unsigned char byte = (unsigned char)b;
        bool starts;
        if (first->kind == RX_LITERAL)
            starts = caseSensitive ? byte == in.bytes[0] : fold[byte] == fold[in.bytes[0]];
        else
            starts = probe.Test(in, byte);
        f.bytes[b] = starts;
        if (starts) {
            ++members;
            f.single = b;
        }
    }
    if (members != 1)
        f.single = -1;
    f.active = true;
    return f;
}

bool RegexSearch(const RegexPattern* compiled, const char* text, int length, int from, int* captures,
                 bool caseSensitive, TextCodePage codePage, RegexBudget* budget)
{
    for (int i = 0; i < kRegexSlots; ++i)
        captures[i] = -1;
    if (compiled == nullptr || text == nullptr || length < 0 || from < 0 || from > length)
        return false;
    RegexBudget own;
    RegexMatchEnv env;
    env.codePage = codePage;
    env.fold = TextUpperTable(codePage);
    env.budget = budget != nullptr ? budget : &own;
    env.bolPos = from;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    try {
        Matcher matcher(*compiled->program, env);
        if (RegexIsAnchored(compiled))
            return matcher.Run(bytes, length, from, caseSensitive, captures, nullptr) == RegexTry::Match;
        const RegexStartFilter filter = RegexStartBytes(compiled, caseSensitive, env);
        for (int pos = from; pos <= length; ++pos) {
            if (filter.active) {
                if (filter.single >= 0) {
                    const void* hit =
                        pos < length ? std::memchr(bytes + pos, filter.single, size_t(length - pos)) : nullptr;
                    if (hit == nullptr)
                        break;
                    pos = int(static_cast<const unsigned char*>(hit) - bytes);
                } else {
                    while (pos < length && !filter.bytes[bytes[pos]])
                        ++pos;
                    if (pos >= length)
                        break;
                }
            }
            RegexTry r = matcher.Run(bytes, length, pos, caseSensitive, captures, nullptr);
            if (r == RegexTry::Match)
                return true;
            if (r == RegexTry::OutOfBudget) {
                for (int i = 0; i < kRegexSlots; ++i)
                    captures[i] = -1;
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        env.budget->exhausted = true;
    }
    for (int i = 0; i < kRegexSlots; ++i)
        captures[i] = -1;
    return false;
}
