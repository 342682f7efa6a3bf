// The buffer search. It reads the buffer as one text that starts at the caret and joins the lines
// with LF, and reports the leftmost match in the shortest such text (the caret's line, then that
// line and the next, and so on) that contains one. It never builds those texts one after another:
//  - Plain text: a match that was not in the shorter text must end in the line just added, so
//    each line is searched once in place, and the join with the lines before it through a window
//    of pattern length - 1 bytes on either side of the LF.
//  - Pattern language: an attempt at an old start position can only turn out differently when it
//    looked at the end of the shorter text, so after each line only those starts (and the new
//    ones) are tried again.

#include "textedit/TextSearch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "textedit/RegexInternal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char kSoftBreak = 0x8D;

// Comparison keys of the search: 0x8D is the letter H; without case both sides are upper-cased,
// and a letter whose upper case is 0x8D is H as well, so "н" still finds "Н".
struct SearchKeys {
    std::array<unsigned char, 256> exact{};
    std::array<unsigned char, 256> fold{};
};

SearchKeys BuildKeys(TextCodePage cp)
{
    SearchKeys k;
    for (int b = 0; b < 256; ++b) {
        // In UTF-8 the byte 0x8D is part of a character, never the soft break.
        unsigned char pre = b == kSoftBreak && cp != TextCodePage::Utf8 ? 'H' : (unsigned char)b;
        k.exact[size_t(b)] = pre;
        unsigned char up = TextCharUpper(cp, pre);
        k.fold[size_t(b)] = up == kSoftBreak && cp != TextCodePage::Utf8 ? 'H' : up;
    }
    return k;
}

const SearchKeys& KeysFor(TextCodePage cp)
{
    static const SearchKeys cp866 = BuildKeys(TextCodePage::Cp866);
    static const SearchKeys cp1251 = BuildKeys(TextCodePage::Cp1251);
    static const SearchKeys utf8 = BuildKeys(TextCodePage::Utf8);
    return cp == TextCodePage::Cp866 ? cp866 : cp == TextCodePage::Utf8 ? utf8 : cp1251;
}

// How common a byte is in message text, higher for more common: blanks, the letters of Russian and
// English text by frequency, digits and punctuation; everything else is rare. Only used to pick
// which byte of a pattern to look for first.
int ComputeCommonness(unsigned char b, TextCodePage cp)
{
    static const char kLatin[] = " etaoinshrdlcumwfgypbvkjxqz";
    // Rank of each Cyrillic letter by frequency, in alphabet order А..Я, then Ё.
    static const unsigned char kCyrillicRank[33] = {2,  20, 8,  18, 12, 1,  24, 19, 3,  22, 10,
                                                    9,  11, 4,  0,  13, 7,  6,  5,  14, 30, 23,
                                                    27, 21, 25, 28, 31, 16, 17, 29, 26, 15, 32};
    int letter = -1;
    if (cp == TextCodePage::Utf8) {
        // The lead bytes of Cyrillic letters are in nearly every character of a Russian text.
        if (b == 0xD0 || b == 0xD1)
            return 99;
    } else if (cp == TextCodePage::Cp866) {
        if (b >= 0x80 && b <= 0xAF)
            letter = (b - 0x80) % 32;
        else if (b >= 0xE0 && b <= 0xEF)
            letter = b - 0xE0 + 16;
        else if (b == 0xF0 || b == 0xF1)
            letter = 32;
    } else {
        if (b >= 0xC0)
            letter = (b - 0xC0) % 32;
        else if (b == 0xA8 || b == 0xB8)
            letter = 32;
    }
    if (letter >= 0)
        return 95 - kCyrillicRank[letter];
    if (b >= 'A' && b <= 'Z')
        b = (unsigned char)(b - 'A' + 'a');
    if (const char* at = b != 0 ? std::strchr(kLatin, b) : nullptr)
        return 100 - int(at - kLatin);
    if (b == '.' || b == ',' || b == '>' || b == '-' || (b >= '0' && b <= '9'))
        return 75;
    return 30;
}

using CommonnessTable = std::array<unsigned char, 256>;

CommonnessTable BuildCommonness(TextCodePage cp)
{
    CommonnessTable t{};
    for (int b = 0; b < 256; ++b)
        t[size_t(b)] = (unsigned char)ComputeCommonness((unsigned char)b, cp);
    return t;
}

const CommonnessTable& CommonnessFor(TextCodePage cp)
{
    static const CommonnessTable cp866 = BuildCommonness(TextCodePage::Cp866);
    static const CommonnessTable cp1251 = BuildCommonness(TextCodePage::Cp1251);
    static const CommonnessTable utf8 = BuildCommonness(TextCodePage::Utf8);
    return cp == TextCodePage::Cp866 ? cp866 : cp == TextCodePage::Utf8 ? utf8 : cp1251;
}

// The text bytes whose key is `k`, collected into four places.
struct Preimages {
    unsigned char bytes[4] = {};
    int count = 0;  // more than four: counted on, the places keep the first four

    void Add(unsigned char b)
    {
        if (count < 4)
            bytes[count] = b;
        ++count;
    }
    // The block scan's number of compares: 1, 2 or 4, the unused places repeating the first byte;
    // 0 when there are too many.
    int Width()
    {
        for (int i = count; i < 4; ++i)
            bytes[i] = bytes[0];
        return count > 4 || count == 0 ? 0 : count <= 2 ? count : 4;
    }
};

#if defined(__SSE2__)
// Bytes of a block equal to any of the first N of four splatted bytes.
template <int N>
__m128i AnyOf(__m128i x, const __m128i* set)
{
    __m128i e = _mm_cmpeq_epi8(x, _mm_load_si128(set));
    if constexpr (N >= 2)
        e = _mm_or_si128(e, _mm_cmpeq_epi8(x, _mm_load_si128(set + 1)));
    if constexpr (N == 4)
        e = _mm_or_si128(e, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_load_si128(set + 2)),
                                         _mm_cmpeq_epi8(x, _mm_load_si128(set + 3))));
    return e;
}

// The block scan over `starts` (at least 16) start offsets: for 16 starts at a time, the byte at
// `rare` and the last byte are compared with their sets, and the starts where both fit are handed
// to `matches`.
template <int N, class Matches>
const unsigned char* ScanBlocks(const unsigned char (*sets)[16], const unsigned char* text, size_t starts,
                                size_t rare, size_t last, Matches matches)
{
    const auto* set = reinterpret_cast<const __m128i*>(sets);
    auto candidates = [&](size_t from) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + rare + from));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + last + from));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(AnyOf<N>(x, set), AnyOf<N>(y, set + 4))));
    };
    size_t s = 0;
    for (; s + 16 <= starts; s += 16)
        for (unsigned bits = candidates(s); bits != 0; bits &= bits - 1) {
            const unsigned char* at = text + s + unsigned(__builtin_ctz(bits));
            if (matches(at))
                return at;
        }
    if (s == starts)
        return nullptr;
    // The last few starts: one more block ending at the last start, without those done.
    const size_t from = starts - 16;
    for (unsigned bits = candidates(from) & (0xFFFFu << (s - from)); bits != 0; bits &= bits - 1) {
        const unsigned char* at = text + from + unsigned(__builtin_ctz(bits));
        if (matches(at))
            return at;
    }
    return nullptr;
}
#endif

class PlainSearch {
public:
    PlainSearch(const CTextBuffer& buffer, const std::string& pattern, bool caseSensitive, TextCodePage cp)
        : m_buffer(buffer), m_key(Keys(caseSensitive, cp)), m_pat(KeyForm(pattern, m_key)),
          m_finder(pattern, m_key, cp),
          m_spansBreaks(m_pat.find('\n') != std::string::npos)
    {
    }

    bool Run(TextPos caret, TextPos& found)
    {
        const size_t m = m_pat.size();
        const auto* first = Line(caret.y) + caret.x;
        const size_t firstLen = size_t(m_buffer.GetLineLength(caret.y) - caret.x);
        if (const unsigned char* hit = m_finder.Find(first, firstLen)) {
            found = TextPos(caret.x + int(hit - first), caret.y);
            return true;
        }
        std::string tail;  // the last m - 1 bytes read so far
        if (m_spansBreaks)
            Keep(tail, first, firstLen, m);
        std::string window;
        const int lines = m_buffer.GetLineCount();
        for (int l = caret.y + 1; l < lines; ++l) {
            const unsigned char* text = Line(l);
            const size_t len = size_t(m_buffer.GetLineLength(l));
            // Only a pattern with a line break in it can match across the join.
            if (m_spansBreaks) {
                window.assign(tail);
                window.push_back('\n');
                window.append(reinterpret_cast<const char*>(text), std::min(len, m - 1));
                const auto* w = reinterpret_cast<const unsigned char*>(window.data());
                if (const unsigned char* hit = m_finder.Find(w, window.size())) {
                    found = StartBefore(l, caret, int(tail.size() - size_t(hit - w)));
                    return true;
                }
                tail.push_back('\n');
                Keep(tail, text, len, m);
            }
            if (const unsigned char* hit = m_finder.Find(text, len)) {
                found = TextPos(int(hit - text), l);
                return true;
            }
        }
        return false;
    }

private:
    const unsigned char* Line(int l) const
    {
        const char* t = m_buffer.LineText(l);
        static const char empty = 0;
        return reinterpret_cast<const unsigned char*>(t != nullptr ? t : &empty);
    }

    static void Keep(std::string& tail, const unsigned char* text, size_t len, size_t m)
    {
        const size_t keep = m - 1;
        if (len >= keep) {
            tail.assign(reinterpret_cast<const char*>(text) + (len - keep), keep);
        } else {
            tail.append(reinterpret_cast<const char*>(text), len);
            if (tail.size() > keep)
                tail.erase(0, tail.size() - keep);
        }
    }

    // The position `distance` bytes before the line break that precedes line `l`.
    TextPos StartBefore(int l, TextPos caret, int distance) const
    {
        int line = l - 1;
        while (true) {
            const int len = m_buffer.GetLineLength(line);
            const int avail = len - (line == caret.y ? caret.x : 0);
            if (distance <= avail)
                return TextPos(len - distance, line);
            distance -= avail + 1;
            --line;
        }
    }

    static const unsigned char* Keys(bool caseSensitive, TextCodePage cp)
    {
        const SearchKeys& keys = KeysFor(cp);
        return caseSensitive ? keys.exact.data() : keys.fold.data();
    }
    static std::string KeyForm(const std::string& pattern, const unsigned char* key)
    {
        std::string out;
        for (char c : pattern)
            out.push_back(char(key[(unsigned char)c]));
        return out;
    }

    const CTextBuffer& m_buffer;
    const unsigned char* m_key;
    std::string m_pat;
    TTextFinder m_finder;  // within one line, and across a join through the window
    bool m_spansBreaks;
};

class PatternSearch {
public:
    PatternSearch(const CTextBuffer& buffer, const RegexPattern* rx, bool caseSensitive, TextCodePage cp,
                  RegexBudget* budget)
        : m_buffer(buffer), m_rx(rx), m_cs(caseSensitive), m_cp(cp), m_runner(rx, MakeEnv(cp, budget))
    {
    }

    bool Run(TextPos caret, TextPos& found, int& length)
    {
        const bool anchored = RegexIsAnchored(m_rx);
        const RegexStartFilter filter = RegexStartBytes(m_rx, m_cs, MakeEnv(m_cp, nullptr));
        std::vector<int> retry;
        std::vector<int> nextRetry;
        int newFrom = 0;
        AppendLine(caret.y, caret.x);
        int captures[kRegexSlots];
        for (int l = caret.y;; ++l) {
            const auto* text = reinterpret_cast<const unsigned char*>(m_text.data());
            const int len = int(m_text.size());
            nextRetry.clear();
            auto attempt = [&](int p) {
                bool touched = false;
                RegexTry r = m_runner.MatchAt(text, len, p, m_cs, captures, &touched);
                if (r == RegexTry::NoMatch && touched && p < len)
                    nextRetry.push_back(p);
                return r;
            };
            RegexTry r = RegexTry::NoMatch;
            for (int p : retry) {
                r = attempt(p);
                if (r != RegexTry::NoMatch)
                    break;
            }
            if (r == RegexTry::NoMatch)
                for (int p = newFrom; p <= len && !(anchored && p > 0); ++p) {
                    if (filter.active) {
                        // The retried positions passed this filter already.
                        p = NextStart(filter, text, p, len);
                        if (p >= len)
                            break;
                    }
                    r = attempt(p);
                    if (r != RegexTry::NoMatch)
                        break;
                }
            if (r == RegexTry::Match) {
                found = PositionOf(captures[0], caret);
                length = captures[64] - captures[0];
                return true;
            }
            if (r == RegexTry::OutOfBudget || l + 1 >= m_buffer.GetLineCount())
                return false;
            retry.swap(nextRetry);
            newFrom = len;
            m_text.push_back('\n');
            AppendLine(l + 1, 0);
        }
    }

private:
    static RegexMatchEnv MakeEnv(TextCodePage cp, RegexBudget* budget)
    {
        RegexMatchEnv env;
        env.codePage = cp;
        env.fold = KeysFor(cp).fold.data();
        env.budget = budget;
        env.bolPos = 0;
        return env;
    }

    static int NextStart(const RegexStartFilter& f, const unsigned char* text, int p, int len)
    {
        if (f.single >= 0) {
            const void* hit = p < len ? std::memchr(text + p, f.single, size_t(len - p)) : nullptr;
            return hit != nullptr ? int(static_cast<const unsigned char*>(hit) - text) : len;
        }
        while (p < len && !f.bytes[text[p]])
            ++p;
        return p;
    }

    void AppendLine(int l, int from)
    {
        m_starts.push_back(int(m_text.size()));
        const char* t = m_buffer.LineText(l);
        const int len = m_buffer.GetLineLength(l);
        const size_t at = m_text.size();
        if (len > from)
            m_text.append(t + from, size_t(len - from));
        for (size_t i = at; i < m_text.size(); ++i)
            if ((unsigned char)m_text[i] == kSoftBreak)
                m_text[i] = 'H';
    }

    TextPos PositionOf(int offset, TextPos caret) const
    {
        auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
        const int i = int(it - m_starts.begin()) - 1;
        const int ch = offset - m_starts[size_t(i)];
        return i == 0 ? TextPos(caret.x + ch, caret.y) : TextPos(ch, caret.y + i);
    }

    const CTextBuffer& m_buffer;
    const RegexPattern* m_rx;
    bool m_cs;
    TextCodePage m_cp;
    RegexRunner m_runner;
    std::string m_text;         // the text read so far, from the caret, lines joined by LF
    std::vector<int> m_starts;  // offset of each line read within m_text
};

TextPos Clamp(const CTextBuffer& buffer, TextPos p)
{
    p.y = std::clamp(p.y, 0, buffer.GetLineCount() - 1);
    p.x = std::clamp(p.x, 0, buffer.GetLineLength(p.y));
    return p;
}

}  // namespace

void TTextSearchOpts::Load(const platform::ProfileFile& file, std::string_view section)
{
    useRegexp = file.ReadInt(section, "UseRegexp", 0) != 0;
    caseSensitive = file.ReadInt(section, "CaseSense", 0) != 0;
    text = file.ReadString(section, "Text", "");
    if (text.size() > kMaxTextLength)
        text.resize(kMaxTextLength);
}

void TTextSearchOpts::Save(platform::ProfileFile& file, std::string_view section) const
{
    file.WriteString(section, "UseRegexp", useRegexp ? "1" : "0");
    file.WriteString(section, "CaseSense", caseSensitive ? "1" : "0");
    file.WriteString(section, "Text", text);
}

void TTextReplOpts::Load(const platform::ProfileFile& file, std::string_view section)
{
    TTextSearchOpts::Load(file, section);
    replacement = file.ReadString(section, "Replace", "");
    if (replacement.size() > kMaxTextLength)
        replacement.resize(kMaxTextLength);
}

void TTextReplOpts::Save(platform::ProfileFile& file, std::string_view section) const
{
    TTextSearchOpts::Save(file, section);
    file.WriteString(section, "Replace", replacement);
}

TTextFinder::TTextFinder(std::string_view pattern, bool caseSensitive, TextCodePage codePage)
    : TTextFinder(pattern, caseSensitive ? nullptr : TextUpperTable(codePage), codePage)
{
}

// The scan looks at two bytes of each start before comparing the rest: the last, because a near
// miss mostly goes wrong at the end, and the rarest of the others. Sixteen starts are tried at
// once against every byte that has the wanted key (at most four here: H, h and the two EN of
// CP866 with 0x8D taken as H), so a search that finds nothing reads each byte about twice.
TTextFinder::TTextFinder(std::string_view pattern, const unsigned char* key, TextCodePage codePage) : m_key(key)
{
    m_pat.reserve(pattern.size());
    for (char c : pattern)
        m_pat.push_back(char(key != nullptr ? key[(unsigned char)c] : (unsigned char)c));
    const size_t m = m_pat.size();
    if (m == 0)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(m_pat.data());
    const CommonnessTable& commonness = CommonnessFor(codePage);
    for (size_t j = 1; j + 1 < m; ++j)
        if (commonness[p[j]] < commonness[p[m_rare]])
            m_rare = j;
    Preimages rare;
    Preimages last;
    for (int b = 0; b < 256; ++b) {
        const unsigned char k = key != nullptr ? key[b] : (unsigned char)b;
        if (k == p[m_rare])
            rare.Add((unsigned char)b);
        if (k == p[m - 1])
            last.Add((unsigned char)b);
    }
    const int wRare = rare.Width();
    const int wLast = last.Width();
    m_width = wRare == 0 || wLast == 0 ? 0 : std::max(wRare, wLast);
    for (int i = 0; i < 4; ++i) {
        std::memset(m_sets[i], rare.bytes[i], sizeof m_sets[i]);
        std::memset(m_sets[4 + i], last.bytes[i], sizeof m_sets[i]);
    }
}

std::optional<size_t> TTextFinder::Find(std::string_view text) const
{
    if (m_pat.size() > text.size())
        return std::nullopt;
    if (m_pat.empty())
        return 0;
    if (m_key == nullptr) {
        const size_t at = text.find(m_pat);
        return at == std::string_view::npos ? std::nullopt : std::optional<size_t>(at);
    }
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* hit = Find(t, text.size());
    return hit != nullptr ? std::optional<size_t>(size_t(hit - t)) : std::nullopt;
}

bool TTextFinder::Matches(const unsigned char* at) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_pat.data());
    const size_t m = m_pat.size();
    if (m_key == nullptr)
        return std::memcmp(at, p, m) == 0;
    for (size_t j = 0; j < m; ++j)
        if (m_key[at[j]] != p[j])
            return false;
    return true;
}

const unsigned char* TTextFinder::Find(const unsigned char* text, size_t length) const
{
    const size_t m = m_pat.size();
    if (m > length)
        return nullptr;
    if (m == 0)
        return text;
    const size_t starts = length - m + 1;
#if defined(__SSE2__)
    if (starts >= 16 && m_width != 0) {
        auto matches = [this](const unsigned char* at) { return Matches(at); };
        const size_t last = m - 1;
        if (m_width == 1)
            return ScanBlocks<1>(m_sets, text, starts, m_rare, last, matches);
        if (m_width == 2)
            return ScanBlocks<2>(m_sets, text, starts, m_rare, last, matches);
        return ScanBlocks<4>(m_sets, text, starts, m_rare, last, matches);
    }
#endif
    const auto* p = reinterpret_cast<const unsigned char*>(m_pat.data());
    const unsigned char rareKey = p[m_rare];
    const unsigned char lastKey = p[m - 1];
    for (size_t s = 0; s < starts; ++s) {
        const unsigned char* at = text + s;
        const unsigned char r = m_key != nullptr ? m_key[at[m_rare]] : at[m_rare];
        const unsigned char l = m_key != nullptr ? m_key[at[m - 1]] : at[m - 1];
        if (r == rareKey && l == lastKey && Matches(at))
            return at;
    }
    return nullptr;
}

std::optional<size_t> FindSubstring(std::string_view text, std::string_view pattern, bool caseSensitive,
                                    TextCodePage codePage)
{
    if (pattern.size() > text.size())
        return std::nullopt;
    if (pattern.empty())
        return 0;
    if (caseSensitive) {
        const size_t at = text.find(pattern);
        return at == std::string_view::npos ? std::nullopt : std::optional<size_t>(at);
    }
    return TTextFinder(pattern, false, codePage).Find(text);
}

bool SearchBuffer(const CTextBuffer& buffer, const TTextSearchOpts& options, TextPos& pos, int& length,
                  bool useDos, RegexBudget* budget)
{
    if (buffer.GetLineCount() == 0)
        return false;
    const bool utf8 = buffer.IsUtf8();
    std::string pattern = utf8     ? charset::ConvertText(options.text, charset::kCp1251, charset::kUtf8)
                          : useDos ? TextAnsiToOem(options.text)
                                   : options.text;
    // The search reads the pattern as a terminated string.
    pattern.erase(std::find(pattern.begin(), pattern.end(), '\0'), pattern.end());
    if (!utf8)
        std::replace(pattern.begin(), pattern.end(), char(kSoftBreak), 'H');
    if (pattern.empty())
        return false;
    const TextCodePage cp = utf8 ? TextCodePage::Utf8 : EditorCodePage(useDos);
    const TextPos caret = Clamp(buffer, pos);
    TextPos found;
    if (options.useRegexp) {
        if (RegexHandle rx{RegexCompile(pattern.c_str())}) {
            RegexBudget own;
            PatternSearch search(buffer, rx.get(), options.caseSensitive, cp, budget != nullptr ? budget : &own);
            if (!search.Run(caret, found, length))
                return false;
            pos = found;
            return true;
        }
    }
    PlainSearch search(buffer, pattern, options.caseSensitive, cp);
    if (!search.Run(caret, found))
        return false;
    pos = found;
    length = int(pattern.size());
    return true;
}

TextPos AdvancePosition(const CTextBuffer& buffer, TextPos from, int count)
{
    TextPos p = Clamp(buffer, from);
    while (count > 0) {
        const int rest = buffer.GetLineLength(p.y) - p.x;
        if (count <= rest) {
            p.x += count;
            break;
        }
        if (p.y + 1 >= buffer.GetLineCount()) {
            p.x += rest;
            break;
        }
        count -= rest + 1;
        p = TextPos(0, p.y + 1);
    }
    return p;
}

bool FindNextInBuffer(const CTextBuffer& buffer, const TTextSearchOpts& options, TextSelection& selection,
                      bool useDos)
{
    TextPos start = selection.caret;
    int length = 0;
    if (!SearchBuffer(buffer, options, start, length, useDos))
        return false;
    const TextPos end = AdvancePosition(buffer, start, length);
    selection.anchor = start;
    selection.caret = end;
    return true;
}

int ReplaceNextInBuffer(CTextBuffer& buffer, const TTextReplOpts& options, TextSelection& selection,
                        bool all, bool useDos, TextBufferView* source)
{
    const std::string replacement = buffer.IsUtf8() ? charset::ConvertText(options.replacement, charset::kCp1251, charset::kUtf8)
                                    : useDos        ? TextAnsiToOem(options.replacement)
                                                    : options.replacement;
    int count = 0;
    while (true) {
        TextPos start = selection.caret;
        int length = 0;
        if (!SearchBuffer(buffer, options, start, length, useDos))
            break;
        if (all && length == 0)
            break;
        const TextPos end = AdvancePosition(buffer, start, length);
        if (end != start && !buffer.DeleteText(source, start.y, start.x, end.y, end.x))
            break;
        int endLine = start.y;
        int endChar = start.x;
        if (!buffer.InsertText(source, start.y, start.x, replacement.c_str(), endLine, endChar))
            break;
        selection.anchor = start;
        selection.caret = TextPos(endChar, endLine);
        ++count;
        if (!all)
            break;
    }
    return count;
}
