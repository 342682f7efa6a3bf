// Compiler of the pattern language.
//
// Compiling appends one node per pattern element to a doubly linked list and wraps operators
// around the atom before them (the last node, or the whole group that node closes):
//   "*" "@":  OP atom JUMP(back to OP) EXIT
//   "+" "#":  JUMP(into atom) OP atom JUMP(back to OP) EXIT     the atom runs once before deciding
//   "?":      OP atom EXIT
//   "|":      OP left SKIP EXIT right                            SKIP jumps over the right atom
// An operator's data points to its EXIT. The finished list is flattened into an array (RegexProgram)
// with every partner resolved to an index, the form the matcher walks.

#include <cstring>
#include <new>
#include <vector>

#include "textedit/Regex.h"
#include "textedit/RegexInternal.h"

using namespace regex_internal;

namespace {

int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void FreeNodes(RegexNode* node)
{
    while (node != nullptr) {
        RegexNode* next = node->next;
        if (node->kind == RX_LITERAL || node->kind == RX_CLASS || node->kind == RX_NOTCLASS)
            delete[] static_cast<unsigned char*>(node->data);
        delete node;
        node = next;
    }
}

// ---- Compiler ----

class Compiler {
public:
    explicit Compiler(const unsigned char* p) : m_p(p) {}
    ~Compiler() { FreeNodes(m_first); }

    bool Run();
    RegexNode* TakeFirst()
    {
        RegexNode* f = m_first;
        m_first = m_last = nullptr;
        return f;
    }
    RegexNode* Last() const { return m_last; }
    int Groups() const { return m_groups; }

private:
    RegexNode* Append(uint16_t kind)
    {
        RegexNode* n = new RegexNode;
        n->kind = kind;
        n->previous = m_last;
        if (m_last != nullptr)
            m_last->next = n;
        else
            m_first = n;
        m_last = n;
        return n;
    }
    RegexNode* InsertBefore(RegexNode* at, uint16_t kind)
    {
        RegexNode* n = new RegexNode;
        n->kind = kind;
        n->next = at;
        n->previous = at->previous;
        if (at->previous != nullptr)
            at->previous->next = n;
        else
            m_first = n;
        at->previous = n;
        return n;
    }
    RegexNode* InsertAfter(RegexNode* at, uint16_t kind)
    {
        RegexNode* n = new RegexNode;
        n->kind = kind;
        n->previous = at;
        n->next = at->next;
        if (at->next != nullptr)
            at->next->previous = n;
        else
            m_last = n;
        at->next = n;
        return n;
    }
    void AppendLiteral(const unsigned char* bytes, uint16_t n)
    {
        RegexNode* node = Append(RX_LITERAL);
        unsigned char* data = new unsigned char[n];
        std::memcpy(data, bytes, n);
        node->data = data;
        node->length = n;
    }
    bool Operator(unsigned char op);
    bool Escape();
    bool Class();
    // Reads a numeric escape body ("\x41", "\o101", "\N065") after its letter. -1 when malformed.
    int NumericEscape(unsigned char letter);
    // One byte of a class item; -1 when malformed. `set` is filled for the set escapes instead.
    int ClassByte(bool& wasSet, unsigned char* set);

    const unsigned char* m_p;
    RegexNode* m_first = nullptr;
    RegexNode* m_last = nullptr;
    std::vector<RegexNode*> m_open;  // group start markers not yet closed
    int m_groups = 0;
};

bool Compiler::Run()
{
    while (*m_p != 0) {
        unsigned char c = *m_p++;
        switch (c) {
        case '*':
        case '@':
        case '+':
        case '#':
        case '?':
        case '|':
            if (!Operator(c))
                return false;
            break;
        case '(':
            if (m_groups >= 63)
                return false;
            ++m_groups;
            m_open.push_back(Append(uint16_t(RX_GROUP | RX_GROUPSTART | RX_NUMBERED | m_groups)));
            break;
        case '{':
            m_open.push_back(Append(RX_GROUP | RX_GROUPSTART));
            break;
        case ')':
        case '}': {
            if (m_open.empty())
                goto done;  // a closing bracket at the top level ends the pattern
            RegexNode* start = m_open.back();
            m_open.pop_back();
            RegexNode* end = Append(uint16_t((start->kind & ~RX_GROUPSTART) | RX_GROUPEND));
            end->data = start;
            start->data = end;
            break;
        }
        case '.': Append(RX_ANY); break;
        case '^': Append(RX_BOL); break;
        case '$': Append(RX_EOL); break;
        case '<': Append(RX_WORDSTART); break;
        case '>': Append(RX_WORDEND); break;
        case '[':
            if (!Class())
                return false;
            break;
        case '\\':
            if (!Escape())
                return false;
            break;
        default:
            AppendLiteral(&c, 1);
            break;
        }
    }
done:
    while (!m_open.empty()) {
        RegexNode* start = m_open.back();
        m_open.pop_back();
        RegexNode* end = Append(uint16_t((start->kind & ~RX_GROUPSTART) | RX_GROUPEND));
        end->data = start;
        start->data = end;
    }
    Append(RX_END);
    return true;
}

bool Compiler::Operator(unsigned char op)
{
    RegexNode* last = m_last;
    if (last == nullptr || IsGroupStart(last->kind))
        return false;
    RegexNode* first = last;
    if (IsGroupEnd(last->kind))
        first = static_cast<RegexNode*>(last->data);
    if (op == '*' || op == '@' || op == '+' || op == '#') {
        bool consumes = false;
        for (RegexNode* n = first;; n = n->next) {
            consumes = consumes || IsConsuming(n->kind);
            if (n == last)
                break;
        }
        if (!consumes)
            return false;
    }
    const bool greedy = op != '@' && op != '#';
    const uint16_t kind = uint16_t(RX_OPERATOR | (greedy ? RX_GREEDY : 0) | op);
    if (op == '+' || op == '#') {
        RegexNode* into = InsertBefore(first, RX_JUMP);
        into->data = first;
    }
    RegexNode* opNode = InsertBefore(first, kind);
    RegexNode* exit;
    if (op == '|') {
        RegexNode* skip = InsertAfter(last, RX_SKIP);
        exit = InsertAfter(skip, RX_NOP);
        skip->data = exit;
    } else if (op == '?') {
        exit = InsertAfter(last, RX_NOP);
    } else {
        RegexNode* back = InsertAfter(last, RX_JUMP);
        back->data = opNode;
        exit = InsertAfter(back, RX_NOP);
    }
    opNode->data = exit;
    return true;
}

int Compiler::NumericEscape(unsigned char letter)
{
    int digits = letter == 'x' ? 2 : 3;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        unsigned char d = m_p[i];
        int v;
        if (letter == 'x')
            v = HexValue(d);
        else if (letter == 'o')
            v = (d >= '0' && d <= '7') ? d - '0' : -1;
        else
            v = (d >= '0' && d <= '9') ? d - '0' : -1;
        if (v < 0)
            return -1;  // also stops at the terminator
        value = value * (letter == 'x' ? 16 : letter == 'o' ? 8 : 10) + v;
    }
    m_p += digits;
    return value % 256;
}

int SimpleEscapeByte(unsigned char c)
{
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'e': return 27;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return -1;
    }
}

bool Compiler::Escape()
{
    unsigned char c = *m_p;
    if (c == 0)
        return false;
    ++m_p;
    int simple = SimpleEscapeByte(c);
    if (simple >= 0) {
        unsigned char b = (unsigned char)simple;
        AppendLiteral(&b, 1);
        return true;
    }
    switch (c) {
    case 'p': {
        static const unsigned char crlf[2] = {13, 10};
        AppendLiteral(crlf, 2);
        return true;
    }
    case 'x':
    case 'o':
    case 'N': {
        int v = NumericEscape(c);
        if (v < 0)
            return false;
        unsigned char b = (unsigned char)v;
        AppendLiteral(&b, 1);
        return true;
    }
    case 's': Append(RX_BLANK); return true;
    case 'S': Append(RX_NONBLANK); return true;
    case 'd': Append(RX_DIGIT); return true;
    case 'D': Append(RX_NONDIGIT); return true;
    case 'w': Append(RX_ALNUM); return true;
    case 'W': Append(RX_NONALNUM); return true;
    case 'U': Append(RX_UPPER); return true;
    case 'L': Append(RX_LOWER); return true;
    case 'C': Append(RX_CASE); return true;
    case 'c': Append(RX_NOCASE); return true;
    default:
        AppendLiteral(&c, 1);
        return true;
    }
}

void SetBit(unsigned char* set, int b) { set[b >> 3] |= (unsigned char)(1u << (b & 7)); }

int Compiler::ClassByte(bool& wasSet, unsigned char* set)
{
    wasSet = false;
    unsigned char c = *m_p;
    if (c == 0)
        return -1;
    ++m_p;
    if (c != '\\')
        return c;
    unsigned char e = *m_p;
    if (e == 0)
        return -1;
    ++m_p;
    int simple = SimpleEscapeByte(e);
    if (simple >= 0)
        return simple;
    if (e == 'x' || e == 'o' || e == 'N')
        return NumericEscape(e);
    auto addIf = [&](auto pred) {
        for (int b = 0; b < 256; ++b)
            if (pred(b))
                SetBit(set, b);
        wasSet = true;
        return 0;
    };
    auto blank = [](int b) { return b == 9 || b == 10 || b == 13 || b == 32; };
    auto digit = [](int b) { return b >= '0' && b <= '9'; };
    switch (e) {
    case 's': return addIf(blank);
    case 'S': return addIf([&](int b) { return !blank(b); });
    case 'L': return addIf([](int b) { return b >= 'a' && b <= 'z'; });
    case 'U': return addIf([](int b) { return b >= 'A' && b <= 'Z'; });
    case 'd': return addIf(digit);
    case 'D': return addIf([&](int b) { return !digit(b); });
    case 'w': return addIf([](int b) { return IsAsciiWord((unsigned char)b); });
    case 'W': return addIf([](int b) { return !IsAsciiWord((unsigned char)b); });
    default: return e;
    }
}

bool Compiler::Class()
{
    bool negated = false;
    if (*m_p == '^') {
        negated = true;
        ++m_p;
    }
    unsigned char set[32] = {};
    while (true) {
        if (*m_p == 0)
            return false;
        if (*m_p == ']') {
            ++m_p;
            break;
        }
        bool wasSet;
        int lo = ClassByte(wasSet, set);
        if (lo < 0)
            return false;
        if (wasSet)
            continue;
        if (*m_p == '-') {
            ++m_p;
            if (*m_p == ']' || *m_p == 0)
                return false;  // a range without its end
            int hi = ClassByte(wasSet, set);
            if (hi < 0 || wasSet || hi < lo)
                return false;
            for (int b = lo; b <= hi; ++b)
                SetBit(set, b);
        } else {
            SetBit(set, lo);
        }
    }
    RegexNode* node = Append(negated ? RX_NOTCLASS : RX_CLASS);
    unsigned char* data = new unsigned char[32];
    std::memcpy(data, set, 32);
    node->data = data;
    node->length = 32;
    return true;
}

// The node after the right atom of an alternation that starts at `n`: a single node, a chain of
// further alternatives, a whole group, or a whole repeat wrapped around an atom.
RegexNode* SkipAtom(RegexNode* n)
{
    if (n == nullptr || n->kind == RX_END)
        return n;
    if (IsGroupStart(n->kind))
        return static_cast<RegexNode*>(n->data)->next;
    if (IsOperator(n->kind)) {
        RegexNode* exit = static_cast<RegexNode*>(n->data);
        if ((n->kind & 0xFF) == '|')
            return SkipAtom(exit->next);
        return exit->next;
    }
    if (n->kind == RX_JUMP && n->next != nullptr && IsOperator(n->next->kind))
        return static_cast<RegexNode*>(n->next->data)->next;
    return n->next;
}


RegexProgram* Flatten(RegexPattern* rx)
{
    auto* prog = new RegexProgram;
    int index = 0;
    for (RegexNode* n = rx->first; n != nullptr; n = n->next)
        n->index = index++;
    prog->insts.resize(size_t(index));
    for (RegexNode* n = rx->first; n != nullptr; n = n->next) {
        RegexInst& in = prog->insts[size_t(n->index)];
        in.kind = n->kind;
        in.length = n->length;
        if (n->kind == RX_LITERAL || n->kind == RX_CLASS || n->kind == RX_NOTCLASS)
            in.bytes = static_cast<const unsigned char*>(n->data);
        if (IsOperator(n->kind)) {
            in.target = static_cast<RegexNode*>(n->data)->index;
            int op = n->kind & 0xFF;
            if (op == '*' || op == '@' || op == '+' || op == '#')
                in.loop = prog->loops++;
        } else if (n->kind == RX_JUMP) {
            in.target = static_cast<RegexNode*>(n->data)->index;
        } else if (n->kind == RX_SKIP) {
            RegexNode* after = SkipAtom(static_cast<RegexNode*>(n->data)->next);
            in.target = after != nullptr ? after->index : index - 1;
        }
    }
    // Second pass: loop marks of the jumps and the single-byte repeats.
    for (RegexNode* n = rx->first; n != nullptr; n = n->next) {
        RegexInst& in = prog->insts[size_t(n->index)];
        auto singleAtom = [&](RegexNode* atom, RegexNode* afterAtom) {
            return atom != nullptr && IsConsuming(atom->kind) &&
                   !(atom->kind == RX_LITERAL && atom->length != 1) && atom->next == afterAtom &&
                   afterAtom != nullptr && afterAtom->kind == RX_JUMP;
        };
        if (n->kind == RX_JUMP) {
            const RegexInst& target = prog->insts[size_t(in.target)];
            if (in.target < n->index) {
                in.loop = target.loop;
            } else if (n->next != nullptr && IsOperator(n->next->kind)) {
                in.loop = prog->insts[size_t(n->next->index)].loop;
                RegexNode* atom = n->next->next;
                in.single = atom != nullptr && singleAtom(atom, atom->next);
            }
        } else if (IsOperator(n->kind) && in.loop >= 0) {
            int op = n->kind & 0xFF;
            if (op == '*' || op == '@')
                in.single = n->next != nullptr && singleAtom(n->next, n->next->next);
        }
    }
    return prog;
}

}  // namespace

RegexPattern* RegexCompile(const char* pattern)
{
    if (pattern == nullptr || *pattern == 0)
        return nullptr;
    try {
        Compiler compiler(reinterpret_cast<const unsigned char*>(pattern));
        if (!compiler.Run())
            return nullptr;
        auto* rx = new RegexPattern;
        rx->last = compiler.Last();
        rx->groupCount = compiler.Groups();
        rx->first = compiler.TakeFirst();
        try {
            rx->program = Flatten(rx);
        } catch (const std::bad_alloc&) {
            RegexFree(rx);
            return nullptr;
        }
        return rx;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RegexFree(RegexPattern* compiled)
{
    if (compiled == nullptr)
        return;
    FreeNodes(compiled->first);
    delete compiled->program;
    delete compiled;
}

bool RegexIsAnchored(const RegexPattern* compiled) { return compiled->first->kind == RX_BOL; }
