// Line classes, the quote test and the emphasis scan.
//
// The emphasis scan looks for the closer of every opener in the rest of the line. Done naively a
// long line full of openers without closers ("/* /* /* ...") costs quadratic time, so the first
// occurrence of each of the 20 closers is remembered with the position its search began at: a later
// search that starts between the two gets the same answer, and each new search starts past the last
// answer, which keeps the whole scan linear in the line's length per closer.

#include "textedit/LineColours.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "textedit/TextWrap.h"

namespace {

constexpr int kQuoteWindow = 15;  // bytes of a line that the quote test looks at


// The mark characters and their index in the closer tables.
int MarkIndex(unsigned char c)
{
    switch (c) {
    case '*': return 0;
    case '/': return 1;
    case '_': return 2;
    case '#': return 3;
    default: return -1;
    }
}

bool IsDelimiter(unsigned char c)
{
    return c != 0 && std::strchr(" \t|`~=+.,)(&^%$@!", c) != nullptr;
}

// The signs allowed before a quote's first greater-than sign besides blanks and word characters.
bool IsQuoteLeadSign(unsigned char c) { return c != 0 && std::strchr("!@#$%^&*", c) != nullptr; }

ColourClass SingleMarkClass(unsigned char c)
{
    switch (c) {
    case '*': return ColourClass::MarkStar;
    case '#': return ColourClass::MarkHash;
    case '_': return ColourClass::MarkUnderscore;
    default: return ColourClass::MarkSlash;
    }
}

// The class of a two-byte closer; the order of its bytes does not matter.
ColourClass PairMarkClass(unsigned char a, unsigned char b)
{
    auto is = [&](char x, char y) { return (a == x && b == y) || (a == y && b == x); };
    if (is('/', '*'))
        return ColourClass::MarkComment;
    if (is('_', '#'))
        return ColourClass::MarkHashUnderscore;
    if (is('*', '#'))
        return ColourClass::MarkHashStar;
    if (is('_', '*'))
        return ColourClass::MarkStarUnderscore;
    if (is('_', '/'))
        return ColourClass::MarkSlashUnderscore;
    if (is('#', '/'))
        return ColourClass::MarkHashSlash;
    return ColourClass::Text;
}

// First occurrences of the closers, remembered per closer (see the file's opening).
class CloserFinder {
public:
    CloserFinder(const char* text, int length) : m_text(text), m_length(length) {}

    // First index >= from at which the mark `a` (and `b` behind it, when b >= 0) occurs; the
    // line's length when there is none.
    int Find(unsigned char a, int b, int from)
    {
        const int key = b < 0 ? MarkIndex(a) : 4 + MarkIndex(a) * 4 + MarkIndex((unsigned char)b);
        Memo& m = m_memo[size_t(key)];
        if (m.valid && m.from <= from && from <= m.at)
            return m.at;
        int at = from;
        if (b < 0) {
            const void* p = from < m_length ? std::memchr(m_text + from, a, size_t(m_length - from)) : nullptr;
            at = p ? int(static_cast<const char*>(p) - m_text) : m_length;
        } else {
            while (at + 1 < m_length && !((unsigned char)m_text[at] == a && (unsigned char)m_text[at + 1] == b))
                ++at;
            if (at + 1 >= m_length)
                at = m_length;
        }
        m = Memo{true, from, at};
        return at;
    }

private:
    struct Memo {
        bool valid = false;
        int from = 0;
        int at = 0;
    };
    const char* m_text;
    int m_length;
    std::array<Memo, 20> m_memo{};
};

// Keeps the blocks minimal: a block that starts where the last one does replaces it, and one of the
// last one's class adds nothing.
void AddBlock(std::vector<TColourBlock>& blocks, int start, ColourClass cls)
{
    if (blocks.back().start == start) {
        blocks.back().cls = cls;
        if (blocks.size() > 1 && blocks[blocks.size() - 2].cls == cls)
            blocks.pop_back();
    } else if (blocks.back().cls != cls) {
        blocks.push_back(TColourBlock{start, cls});
    }
}

void ScanEmphasis(const char* text, int length, std::vector<TColourBlock>& blocks)
{
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    CloserFinder finder(text, length);
    int i = 0;
    while (i < length) {
        const unsigned char c1 = u[i];
        if (MarkIndex(c1) < 0 || (i > 0 && !IsDelimiter(u[i - 1]))) {
            ++i;
            continue;
        }
        int closer;
        int closerLength;
        ColourClass cls;
        if (i + 1 < length && MarkIndex(u[i + 1]) >= 0) {
            const unsigned char c2 = u[i + 1];
            closer = finder.Find(c2, c1, i + 2);
            if (closer >= length)
                closer = finder.Find(c1, c2, i + 2);
            closerLength = 2;
            cls = PairMarkClass(c1, c2);
        } else {
            closer = finder.Find(c1, -1, i + 1);
            closerLength = 1;
            cls = SingleMarkClass(c1);
        }
        if (closer >= length) {
            ++i;
            continue;
        }
        const int after = closer + closerLength;
        if (!IsDelimiter(after < length ? u[after] : ' ')) {
            ++i;
            continue;
        }
        AddBlock(blocks, i, cls);
        if (after < length)
            AddBlock(blocks, after, ColourClass::Text);
        i = closer + 1;
    }
}

}  // namespace

int FindQuotePrefix(const char* text, int length, TextCodePage cp)
{
    const int n = std::min(length, kQuoteWindow);
    int last = -1;
    for (int i = 0; i < n; ++i) {
        const auto c = (unsigned char)text[i];
        if (c == '>')
            last = i;
        else if (last < 0 && !IsBlankChar(c) && !IsWordChar(c, cp) && !IsQuoteLeadSign(c))
            return -1;
    }
    return last;
}

ColourClass LineClass(const char* text, int length, TextCodePage cp)
{
    const std::string_view line(text, size_t(std::max(length, 0)));
    if (line.starts_with('\x01') || line.starts_with("SEEN-BY:"))
        return ColourClass::Kludge;
    if (line.size() >= 12 && line.starts_with(" * Origin: "))
        return ColourClass::Origin;
    if (line.starts_with("... "))
        return ColourClass::Tagline;
    if (line.starts_with("---"))
        return ColourClass::Tearline;
    const int prefix = FindQuotePrefix(text, length, cp);
    if (prefix >= 0) {
        int depth = 0;
        for (int i = prefix; i >= 0 && text[i] == '>'; --i)
            ++depth;
        return depth % 2 == 1 ? ColourClass::QuoteOdd : ColourClass::QuoteEven;
    }
    return ColourClass::Text;
}

void FindColourBlocks(const char* text, int length, TextCodePage cp,
                      std::vector<TColourBlock>& blocks)
{
    blocks.clear();
    const ColourClass cls = LineClass(text, length, cp);
    blocks.push_back(TColourBlock{0, cls});
    if (cls == ColourClass::Text)
        ScanEmphasis(text, length, blocks);
}
