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

#include "textedit/RegexInternal.h"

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
        unsigned char pre = b == kSoftBreak ? 'H' : (unsigned char)b;
        k.exact[size_t(b)] = pre;
        unsigned char up = TextCharUpper(cp, pre);
        k.fold[size_t(b)] = up == kSoftBreak ? 'H' : up;
    }
    return k;
}

const SearchKeys& KeysFor(TextCodePage cp)
{
    static const SearchKeys cp866 = BuildKeys(TextCodePage::Cp866);
    static const SearchKeys cp1251 = BuildKeys(TextCodePage::Cp1251);
    return cp == TextCodePage::Cp866 ? cp866 : cp1251;
}

// How common a byte is in message text, higher for more common: blanks, then the letters of
// English text by frequency, digits and punctuation. Everything else counts as rare-ish. Only used
// to pick which byte of a pattern to look for first.
int Commonness(unsigned char b)
{
    static const char kByFrequency[] = " etaoinshrdlcumwfgypbvkjxqz";
    if (b >= 'A' && b <= 'Z')
        b = (unsigned char)(b - 'A' + 'a');
    if (const char* at = b != 0 ? std::strchr(kByFrequency, b) : nullptr)
        return 100 - int(at - kByFrequency);
    if (b == '.' || b == ',' || b == '>' || b == '-' || (b >= '0' && b <= '9'))
        return 75;
    return b >= 0x80 ? 50 : 30;
}

// Finds a pattern (already in key form) in a text whose bytes compare through a key table. The
// candidates are found with memchr on the pattern's least common byte, once for each byte that
// maps to it (at most four in these code pages), so a search that finds nothing runs close to
// memchr's speed.
class KeyedFinder {
public:
    KeyedFinder(const std::string& pat, const unsigned char* key, bool raw)
        : m_pat(reinterpret_cast<const unsigned char*>(pat.data())), m_m(pat.size()), m_key(key), m_raw(raw)
    {
        for (size_t j = 1; j < m_m; ++j)
            if (Commonness(m_pat[j]) < Commonness(m_pat[m_anchor]))
                m_anchor = j;
        const unsigned char a = m_pat[m_anchor];
        if (raw) {
            m_firsts[m_count++] = a;
            return;
        }
        for (int b = 0; b < 256; ++b)
            if (key[b] == a) {
                if (m_count == 4) {
                    m_count = 0;  // too many: compare byte by byte
                    break;
                }
                m_firsts[m_count++] = (unsigned char)b;
            }
    }

    const unsigned char* Find(const unsigned char* hay, size_t n) const
    {
        if (m_m > n)
            return nullptr;
        const size_t starts = n - m_m + 1;  // candidate start offsets
        if (m_count == 0) {
            for (size_t i = 0; i < starts; ++i)
                if (Matches(hay + i))
                    return hay + i;
            return nullptr;
        }
        // The anchor byte of a match starting at i lies at i + anchor.
        const unsigned char* base = hay + m_anchor;
        if (m_count == 1) {
            const unsigned char* const end = base + starts;
            for (auto* p = static_cast<const unsigned char*>(std::memchr(base, m_firsts[0], starts)); p != nullptr;
                 p = p + 1 < end ? static_cast<const unsigned char*>(std::memchr(p + 1, m_firsts[0], size_t(end - p - 1)))
                                 : nullptr)
                if (Matches(p - m_anchor))
                    return p - m_anchor;
            return nullptr;
        }
        const unsigned char* next[4];
        for (int k = 0; k < m_count; ++k)
            next[k] = static_cast<const unsigned char*>(std::memchr(base, m_firsts[k], starts));
        while (true) {
            int best = -1;
            for (int k = 0; k < m_count; ++k)
                if (next[k] != nullptr && (best < 0 || next[k] < next[best]))
                    best = k;
            if (best < 0)
                return nullptr;
            const unsigned char* at = next[best] - m_anchor;
            if (Matches(at))
                return at;
            const size_t done = size_t(next[best] - base) + 1;
            next[best] = done < starts ? static_cast<const unsigned char*>(
                                             std::memchr(next[best] + 1, m_firsts[best], starts - done))
                                       : nullptr;
        }
    }

private:
    bool Matches(const unsigned char* at) const
    {
        if (m_raw)
            return std::memcmp(at, m_pat, m_m) == 0;
        for (size_t j = 0; j < m_m; ++j)
            if (m_key[at[j]] != m_pat[j])
                return false;
        return true;
    }

    const unsigned char* m_pat;
    size_t m_m;
    const unsigned char* m_key;
    bool m_raw;
    size_t m_anchor = 0;
    unsigned char m_firsts[4] = {};
    int m_count = 0;
};

class PlainSearch {
public:
    PlainSearch(const CTextBuffer& buffer, const std::string& pattern, bool caseSensitive, TextCodePage cp)
        : m_buffer(buffer), m_key(Keys(caseSensitive, cp)), m_pat(KeyForm(pattern, m_key)),
          // The pattern holds no 0x8D any more, so with case the raw bytes differ from the keys
          // only where the text has 0x8D, which matters only to a pattern containing H.
          m_lines(m_pat, m_key, caseSensitive && m_pat.find('H') == std::string::npos),
          m_joins(m_pat, m_key, false),
          m_spansBreaks(m_pat.find('\n') != std::string::npos)
    {
    }

    bool Run(TextPos caret, TextPos& found)
    {
        const size_t m = m_pat.size();
        const auto* first = Line(caret.y) + caret.x;
        const size_t firstLen = size_t(m_buffer.GetLineLength(caret.y) - caret.x);
        if (const unsigned char* hit = m_lines.Find(first, firstLen)) {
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
                if (const unsigned char* hit = m_joins.Find(w, window.size())) {
                    found = StartBefore(l, caret, int(tail.size() - size_t(hit - w)));
                    return true;
                }
                tail.push_back('\n');
                Keep(tail, text, len, m);
            }
            if (const unsigned char* hit = m_lines.Find(text, len)) {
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
    KeyedFinder m_lines;  // within one line
    KeyedFinder m_joins;  // across a join, through the window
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
    // Horspool over upper-cased bytes: the message search runs this over every body of an area,
    // so a miss must cost little more than a byte compare per pattern length of text.
    const unsigned char* up = TextUpperTable(codePage);
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const size_t m = pattern.size();
    std::vector<unsigned char> folded(m);
    for (size_t j = 0; j < m; ++j)
        folded[j] = up[static_cast<unsigned char>(pattern[j])];
    std::array<size_t, 256> foldedSkip;
    foldedSkip.fill(m);
    for (size_t j = 0; j + 1 < m; ++j)
        foldedSkip[folded[j]] = m - 1 - j;
    // Indexed by the text byte as it stands, so the scan looks one table up per step.
    std::array<size_t, 256> skip;
    for (size_t c = 0; c < 256; ++c)
        skip[c] = foldedSkip[up[c]];
    const unsigned char last = folded[m - 1];
    for (size_t i = 0; i + m <= text.size(); i += skip[t[i + m - 1]]) {
        if (up[t[i + m - 1]] != last)
            continue;
        size_t j = m - 1;
        while (j > 0 && up[t[i + j - 1]] == folded[j - 1])
            --j;
        if (j == 0)
            return i;
    }
    return std::nullopt;
}

bool SearchBuffer(const CTextBuffer& buffer, const TTextSearchOpts& options, TextPos& pos, int& length,
                  bool useDos, RegexBudget* budget)
{
    if (buffer.GetLineCount() == 0)
        return false;
    std::string pattern = useDos ? TextAnsiToOem(options.text) : options.text;
    // The search reads the pattern as a terminated string.
    pattern.erase(std::find(pattern.begin(), pattern.end(), '\0'), pattern.end());
    std::replace(pattern.begin(), pattern.end(), char(kSoftBreak), 'H');
    if (pattern.empty())
        return false;
    const TextCodePage cp = EditorCodePage(useDos);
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
    const std::string replacement = useDos ? TextAnsiToOem(options.replacement) : options.replacement;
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
