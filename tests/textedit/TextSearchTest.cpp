// Search and replace over a text buffer, and the option records kept in the profile.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "textedit/TextSearch.h"

namespace {

std::vector<std::string> Lines(const CTextBuffer& b)
{
    std::vector<std::string> out;
    for (int i = 0; i < b.GetLineCount(); ++i)
        out.emplace_back(b.LineText(i), size_t(b.GetLineLength(i)));
    return out;
}

void Load(CTextBuffer& b, const std::string& text)
{
    b.ResetToEmpty();
    int el, ec;
    ASSERT_TRUE(b.InsertText(nullptr, 0, 0, text.c_str(), el, ec));
    b.ClearUndo();
}

TTextSearchOpts Opts(const std::string& text, bool regexp = false, bool caseSensitive = false)
{
    TTextSearchOpts o;
    o.text = text;
    o.useRegexp = regexp;
    o.caseSensitive = caseSensitive;
    return o;
}

struct Hit {
    bool found = false;
    TextPos pos;
    int length = 0;
    friend bool operator==(const Hit&, const Hit&) = default;
};

std::ostream& operator<<(std::ostream& os, const Hit& h)
{
    if (!h.found)
        return os << "not found";
    return os << "(" << h.pos.x << "," << h.pos.y << ") length " << h.length;
}

Hit Find(const CTextBuffer& b, const TTextSearchOpts& o, TextPos from, bool useDos = false)
{
    Hit h;
    h.pos = from;
    h.found = SearchBuffer(b, o, h.pos, h.length, useDos);
    if (!h.found)
        h = Hit{};
    return h;
}

// The search as a simple loop over ever longer texts, each searched again from its start.
Hit ReferenceFind(const CTextBuffer& b, const TTextSearchOpts& o, TextPos caret)
{
    std::string text(b.LineText(caret.y) + caret.x, size_t(b.GetLineLength(caret.y) - caret.x));
    std::vector<int> starts{0};
    RegexHandle rx{o.useRegexp ? RegexCompile(o.text.c_str()) : nullptr};
    for (int line = caret.y;; ++line) {
        int offset = -1;
        int length = 0;
        if (rx) {
            int slots[kRegexSlots];
            if (RegexSearch(rx.get(), text.data(), int(text.size()), 0, slots, o.caseSensitive,
                            TextCodePage::Cp1251)) {
                offset = slots[0];
                length = slots[64] - slots[0];
            }
        } else if (auto at = FindSubstring(text, o.text, o.caseSensitive)) {
            offset = int(*at);
            length = int(o.text.size());
        }
        if (offset >= 0) {
            size_t i = starts.size() - 1;
            while (starts[i] > offset)
                --i;
            Hit h;
            h.found = true;
            h.length = length;
            h.pos = i == 0 ? TextPos(caret.x + offset, caret.y) : TextPos(offset - starts[i], caret.y + int(i));
            return h;
        }
        if (line + 1 >= b.GetLineCount())
            return {};
        text += '\n';
        starts.push_back(int(text.size()));
        text.append(b.LineText(line + 1), size_t(b.GetLineLength(line + 1)));
    }
}

TEST(TextSearch, AgreesWithSearchingEveryLongerTextAgain)
{
    CTextBuffer b;
    Load(b, "the end\r\nstart here\r\n\r\nab aab\r\nxyz end\r\nstart\r\nlong lines end with\r\nwords "
            "and Ends\r\ne\r\nnd\r\nq");
    const std::vector<TTextSearchOpts> options = {
        Opts("end\\nstart", true), Opts("d\\ss", true), Opts("a.*z", true), Opts("[^a]+b", true),
        Opts("o\\n", true), Opts("\\n", true), Opts("\\n\\n", true), Opts("<st", true), Opts("t>", true),
        Opts("e$", true), Opts("{h|z}\\nc?s", true), Opts("e@\\n", true), Opts("\\w+\\n\\w+", true),
        Opts("^s", true), Opts("ENDS", true, false), Opts("ENDS", true, true), Opts("q", true),
        Opts("zzz", true), Opts("d\\n{s|n}", true), Opts("e\\nnd", true), Opts("x+y@", true),
        Opts("d\\s*s", true), Opts("e\\n@", true), Opts("n.@t", true), Opts("{e|s}\\n", true),
        Opts("\\s$", true), Opts(".$", true), Opts("h@$", true), Opts("(\\S+)\\n\\1", true),
        Opts("E\\nN", true, false), Opts("\\cE\\nN", true, true), Opts("\\p", true),
        Opts("end", false), Opts("e\nnd", false), Opts("d\n\nab", false), Opts("ENDS", false, false),
        Opts("nd\nst", false), Opts("\n", false), Opts("zzz", false), Opts("a[b", true)};
    for (const TTextSearchOpts& o : options) {
        for (TextPos caret : {TextPos(0, 0), TextPos(5, 0), TextPos(3, 1), TextPos(0, 2), TextPos(6, 4),
                              TextPos(0, 8), TextPos(1, 10)}) {
            SCOPED_TRACE(o.text + " from (" + std::to_string(caret.x) + "," + std::to_string(caret.y) + ")");
            EXPECT_EQ(Find(b, o, caret), ReferenceFind(b, o, caret));
        }
    }
}

// Random texts over bytes where the search has choices to get wrong: ASCII letters with case,
// H and the CP866 EN (0x8D, 0xAD), Cyrillic letters of both code pages in both cases (0x90/0xE0
// are Р/р in CP866, 0xC0/0xE0 А/а in CP1251), Ё, NUL, line breaks and bytes without case.
const unsigned char kAlphabet[] = {'a',  'A',  'h',  'H',  'q',  'Q',  'z',  ' ',  '\n', 0x00, 0x8D, 0xAD, 0xE0,
                                   0x90, 0xC0, 0xF0, 0xF1, 0xA8, 0xB8, 0xFF, 0xDF, 0x9F, 0xEF, 0xCF, 0x80, 0xA0};

std::string RandomText(std::mt19937& rng, size_t length)
{
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 1);
    std::string out;
    for (size_t i = 0; i < length; ++i)
        out.push_back(char(kAlphabet[pick(rng)]));
    return out;
}

// A pattern that often occurs: a piece of the text with some letters changed in case, or a
// random one, sometimes longer than the text.
std::string RandomPattern(std::mt19937& rng, const std::string& text, TextCodePage cp)
{
    std::uniform_int_distribution<int> coin(0, 3);
    if (coin(rng) == 0 || text.empty())
        return RandomText(rng, std::uniform_int_distribution<size_t>(0, 20)(rng));
    const size_t from = std::uniform_int_distribution<size_t>(0, text.size() - 1)(rng);
    const size_t length = std::uniform_int_distribution<size_t>(0, std::min<size_t>(text.size() - from, 24))(rng);
    std::string p = text.substr(from, length);
    for (char& c : p)
        if (coin(rng) == 0)
            c = char(TextCharUpper(cp, (unsigned char)c));
    return p;
}

// Every start in order, byte by byte.
std::optional<size_t> NaiveFind(std::string_view text, std::string_view pattern, bool caseSensitive, TextCodePage cp)
{
    auto key = [&](char c) { return caseSensitive ? (unsigned char)c : TextCharUpper(cp, (unsigned char)c); };
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < pattern.size() && key(text[i + j]) == key(pattern[j]))
            ++j;
        if (j == pattern.size())
            return i;
    }
    return std::nullopt;
}

TEST(FindSubstring, AgreesWithComparingEveryStartOverRandomTexts)
{
    std::mt19937 rng(20261222);
    for (TextCodePage cp : {TextCodePage::Cp866, TextCodePage::Cp1251})
        for (bool caseSensitive : {false, true})
            for (int round = 0; round < 3000; ++round) {
                // Lengths around the 16-byte steps of the scan.
                const std::string text = RandomText(rng, std::uniform_int_distribution<size_t>(0, 90)(rng));
                const std::string pattern = RandomPattern(rng, text, cp);
                SCOPED_TRACE(::testing::PrintToString(text) + " / " + ::testing::PrintToString(pattern));
                const auto expected = NaiveFind(text, pattern, caseSensitive, cp);
                EXPECT_EQ(FindSubstring(text, pattern, caseSensitive, cp), expected);
                // Prepared once and run again, as the message search does.
                const TTextFinder finder(pattern, caseSensitive, cp);
                EXPECT_EQ(finder.Find(text), expected);
                EXPECT_EQ(finder.Find(text), expected);
            }
}

TEST(FindSubstring, EdgesOfPatternAndText)
{
    struct Case {
        std::string text, pattern;
        bool caseSensitive;
        std::optional<size_t> expected;
    };
    const Case cases[] = {
        {"", "", false, 0},
        {"abc", "", true, 0},
        {"", "a", false, std::nullopt},
        {"ab", "abc", false, std::nullopt},
        {"xxABC", "abc", false, 2},
        {"xxABC", "abc", true, std::nullopt},
        // Far into a long text, in the last starts after the whole blocks, and at its very end.
        {std::string(1000, 'x') + "Needle", "NEEDLE", false, 1000},
        {std::string(37, '.') + "end", "END", false, 37},
        {std::string(40, 'e') + "nd", "eNd", false, 39},
        // NUL bytes are compared like any other.
        {std::string("a\0b\0c", 5), std::string("b\0C", 3), false, 2},
        // A near miss in every block does not hide the real match behind it.
        {std::string(200, 'q') + "quoted texts", "QUOTED TEXTS", false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FindSubstring(c.text, c.pattern, c.caseSensitive, TextCodePage::Cp866), c.expected);
    }
}

TEST(FindSubstring, UpperCasesPerCodePageAndLeavesSoftBreakAlone)
{
    // "привет" in CP866 found by "ПРИВЕТ"; the same bytes mean other letters in CP1251.
    const std::string lower866 = "\xAF\xE0\xA8\xA2\xA5\xE2";
    const std::string upper866 = "\x8F\x90\x88\x82\x85\x92";
    EXPECT_EQ(FindSubstring("xx" + lower866, upper866, false, TextCodePage::Cp866), 2u);
    EXPECT_EQ(FindSubstring("xx" + lower866, upper866, false, TextCodePage::Cp1251), std::nullopt);
    // On its own the search takes 0x8D as the EN of CP866, not as H: that is the buffer search's rule.
    EXPECT_EQ(FindSubstring("\xAD", "\x8D", false, TextCodePage::Cp866), 0u);
    EXPECT_EQ(FindSubstring("H", "\x8D", false, TextCodePage::Cp866), std::nullopt);
}

// The plain buffer search from the caret against joining the lines from the caret and comparing
// every start in order, with 0x8D taken as H and, ignoring case, a letter whose upper case is
// 0x8D as well.
Hit ReferencePlainFind(const std::vector<std::string>& lines, std::string pattern, bool caseSensitive, bool useDos,
                       TextPos caret)
{
    if (useDos)
        pattern = TextAnsiToOem(pattern);
    pattern.erase(std::find(pattern.begin(), pattern.end(), '\0'), pattern.end());
    if (pattern.empty())
        return {};
    const TextCodePage cp = EditorCodePage(useDos);
    auto key = [&](char c) {
        unsigned char b = (unsigned char)c == 0x8D ? 'H' : (unsigned char)c;
        if (!caseSensitive)
            b = TextCharUpper(cp, b);
        return b == 0x8D ? 'H' : b;
    };
    std::string text = lines[size_t(caret.y)].substr(size_t(caret.x));
    std::vector<size_t> starts{0};
    for (size_t line = size_t(caret.y);; ++line) {
        for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
            size_t j = 0;
            while (j < pattern.size() && key(text[i + j]) == key(pattern[j]))
                ++j;
            if (j < pattern.size())
                continue;
            size_t k = starts.size() - 1;
            while (starts[k] > i)
                --k;
            Hit h;
            h.found = true;
            h.length = int(pattern.size());
            h.pos = k == 0 ? TextPos(caret.x + int(i), caret.y) : TextPos(int(i - starts[k]), caret.y + int(k));
            return h;
        }
        if (line + 1 >= lines.size())
            return {};
        text += '\n';
        starts.push_back(text.size());
        text += lines[line + 1];
    }
}

TEST(TextSearch, PlainSearchAgreesWithJoiningTheLinesOverRandomBuffers)
{
    std::mt19937 rng(1222);
    CTextBuffer b;
    for (int round = 0; round < 1500; ++round) {
        std::vector<std::string> lines;
        std::string joined;
        const int count = std::uniform_int_distribution<int>(1, 5)(rng);
        for (int i = 0; i < count; ++i) {
            std::string line = RandomText(rng, std::uniform_int_distribution<size_t>(0, 40)(rng));
            // The buffer keeps neither NUL nor line breaks inside a line.
            std::replace(line.begin(), line.end(), '\0', 'a');
            std::replace(line.begin(), line.end(), '\n', 'H');
            lines.push_back(line);
            joined += line + (i + 1 < count ? "\r\n" : "");
        }
        Load(b, joined);
        ASSERT_EQ(Lines(b), lines);
        const bool useDos = round % 2 == 0;
        const bool caseSensitive = round % 4 < 2;
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        const std::string pattern = RandomPattern(rng, all, EditorCodePage(useDos));
        const int y = std::uniform_int_distribution<int>(0, count - 1)(rng);
        const int x = std::uniform_int_distribution<int>(0, int(lines[size_t(y)].size()))(rng);
        SCOPED_TRACE(::testing::PrintToString(lines) + " / " + ::testing::PrintToString(pattern));
        EXPECT_EQ(Find(b, Opts(pattern, false, caseSensitive), {x, y}, useDos),
                  ReferencePlainFind(lines, pattern, caseSensitive, useDos, {x, y}));
    }
}

TEST(TextSearch, SearchesForwardFromTheCaretAndNeverWraps)
{
    CTextBuffer b;
    Load(b, "word one word\r\nnothing\r\nlast word");
    EXPECT_EQ(Find(b, Opts("word"), {1, 0}), (Hit{true, {9, 0}, 4}));
    EXPECT_EQ(Find(b, Opts("word"), {10, 0}), (Hit{true, {5, 2}, 4}));
    EXPECT_EQ(Find(b, Opts("one"), {5, 0}), (Hit{true, {5, 0}, 3}));
    EXPECT_EQ(Find(b, Opts("one"), {6, 0}), Hit{});
    EXPECT_EQ(Find(b, Opts(""), {0, 0}), Hit{});
    EXPECT_EQ(Find(b, Opts("", true), {0, 0}), Hit{});
}

TEST(TextSearch, CaseSensitivityOfThePlainSearch)
{
    CTextBuffer b;
    Load(b, "Some WORD here\r\nword");
    EXPECT_EQ(Find(b, Opts("word"), {0, 0}), (Hit{true, {5, 0}, 4}));
    EXPECT_EQ(Find(b, Opts("word", false, true), {0, 0}), (Hit{true, {0, 1}, 4}));
    // Cyrillic letters have case in the editor's code page.
    Load(b, "\xCF\xD0\xC8\xC2\xC5\xD2");  // CP1251 capitals
    EXPECT_EQ(Find(b, Opts("\xEF\xF0\xE8"), {0, 0}), (Hit{true, {0, 0}, 3}));
    EXPECT_EQ(Find(b, Opts("\xEF\xF0\xE8", false, true), {0, 0}), Hit{});
}

TEST(TextSearch, PatternAcrossALineBreakSelectsBothLines)
{
    CTextBuffer b;
    Load(b, "the end\r\nstart here");
    TTextSearchOpts o = Opts("end\\nstart", true);
    EXPECT_EQ(Find(b, o, {0, 0}), (Hit{true, {4, 0}, 9}));
    TextSelection sel{{0, 0}, {0, 0}};
    ASSERT_TRUE(FindNextInBuffer(b, o, sel, false));
    EXPECT_EQ(sel.anchor, TextPos(4, 0));
    EXPECT_EQ(sel.caret, TextPos(5, 1));
}

TEST(TextSearch, MatchStartComesFromTheMatchItself)
{
    CTextBuffer b;
    // "\n" may match nothing, or a blank may stand for the break: the start is where the match is.
    Load(b, "axy\r\nfoo");
    EXPECT_EQ(Find(b, Opts("x\\n?y", true), {0, 0}), (Hit{true, {1, 0}, 2}));
    Load(b, "one\r\nend\r\nstart");
    EXPECT_EQ(Find(b, Opts("d\\ss", true), {0, 0}), (Hit{true, {2, 1}, 3}));
    EXPECT_EQ(Find(b, Opts("e+nd\\nst", true), {0, 0}), (Hit{true, {0, 1}, 6}));
}

TEST(TextSearch, AnchorsReferToTheSearchedText)
{
    CTextBuffer b;
    Load(b, "abxd\r\nxyz");
    EXPECT_EQ(Find(b, Opts("^x", true), {2, 0}), (Hit{true, {2, 0}, 1}));
    EXPECT_EQ(Find(b, Opts("^x", true), {1, 0}), Hit{});
    EXPECT_EQ(Find(b, Opts("z$", true), {0, 0}), (Hit{true, {2, 1}, 1}));
}

TEST(TextSearch, InvalidPatternIsSearchedAsPlainText)
{
    CTextBuffer b;
    Load(b, "x\r\nsee a[b here");
    EXPECT_EQ(Find(b, Opts("a[b", true), {0, 0}), (Hit{true, {4, 1}, 3}));
}

TEST(TextSearch, CyrillicEnAndSoftBreakCountAsH)
{
    CTextBuffer b;
    // CP866 text: "Нет" with the capital EN (0x8D), then with a Latin H, then lower case "нет".
    Load(b, "x \x8D\xA5\xE2\r\nH\xA5\xE2\r\n\xAD\xA5\xE2");
    const std::string netAnsi = "\xCD\xE5\xF2";  // typed in the dialog (CP1251)
    EXPECT_EQ(Find(b, Opts(netAnsi, false, true), {0, 0}, true), (Hit{true, {2, 0}, 3}));
    EXPECT_EQ(Find(b, Opts(netAnsi, false, true), {3, 0}, true), (Hit{true, {0, 1}, 3}));
    EXPECT_EQ(Find(b, Opts(netAnsi, false, true), {1, 1}, true), Hit{});
    EXPECT_EQ(Find(b, Opts(netAnsi, false, false), {1, 1}, true), (Hit{true, {0, 2}, 3}));
    EXPECT_EQ(Find(b, Opts("\xED\xE5\xF2", false, false), {0, 0}, true), (Hit{true, {2, 0}, 3}));
    EXPECT_EQ(Find(b, Opts(netAnsi, true, true), {3, 0}, true), (Hit{true, {0, 1}, 3}));
    EXPECT_EQ(Find(b, Opts("\\U\\L+", true, true), {1, 0}, true), (Hit{true, {2, 0}, 3}));
    // Without pseudographics the same bytes are CP1251 and are not converted.
    EXPECT_EQ(Find(b, Opts(netAnsi, false, true), {0, 0}, false), Hit{});
}

TEST(TextSearch, LongBufferWithDotStarNeitherCrashesNorHangs)
{
    CTextBuffer b;
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "a line of about fifty bytes in a long message...\r\n";
    Load(b, text);
    EXPECT_EQ(Find(b, Opts(".*", true), {0, 0}), (Hit{true, {0, 0}, 48}));
    EXPECT_EQ(Find(b, Opts("zzz", true), {0, 0}), Hit{});
    EXPECT_EQ(Find(b, Opts("zzz\\n", true), {0, 0}), Hit{});
    EXPECT_EQ(Find(b, Opts("zzz", false), {0, 0}), Hit{});
    // Quadratic by nature: it must give up instead of running for hours.
    TextPos pos;
    int length = 0;
    RegexBudget budget;
    budget.steps = 2'000'000;
    EXPECT_FALSE(SearchBuffer(b, Opts("a[^z]*z", true), pos, length, false, &budget));
    EXPECT_TRUE(budget.exhausted);
}

TEST(TextSearch, FindNextContinuesAfterTheMatchAndStaysOnFailure)
{
    CTextBuffer b;
    Load(b, "cat dog\r\ncat");
    TextSelection sel{{0, 0}, {0, 0}};
    ASSERT_TRUE(FindNextInBuffer(b, Opts("cat"), sel, false));
    EXPECT_EQ(sel.anchor, TextPos(0, 0));
    EXPECT_EQ(sel.caret, TextPos(3, 0));
    ASSERT_TRUE(FindNextInBuffer(b, Opts("cat"), sel, false));
    EXPECT_EQ(sel.anchor, TextPos(0, 1));
    EXPECT_EQ(sel.caret, TextPos(3, 1));
    EXPECT_FALSE(FindNextInBuffer(b, Opts("cat"), sel, false));
    EXPECT_EQ(sel.anchor, TextPos(0, 1));
    EXPECT_EQ(sel.caret, TextPos(3, 1));
}

TTextReplOpts Repl(const std::string& text, const std::string& with, bool regexp = false, bool cs = false)
{
    TTextReplOpts o;
    o.text = text;
    o.replacement = with;
    o.useRegexp = regexp;
    o.caseSensitive = cs;
    return o;
}

TEST(TextReplace, ReplaceNextSelectsTheReplacementAndUndoesInTwoSteps)
{
    CTextBuffer b;
    Load(b, "say hello\r\nworld");
    TextSelection sel{{0, 0}, {0, 0}};
    EXPECT_EQ(ReplaceNextInBuffer(b, Repl("o\\nw", "O\r\nW", true), sel, false, false), 1);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"say hellO", "World"}));
    EXPECT_EQ(sel.anchor, TextPos(8, 0));
    EXPECT_EQ(sel.caret, TextPos(1, 1));
    TextPos caret;
    ASSERT_TRUE(b.Undo(caret));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"say hellorld"}));
    ASSERT_TRUE(b.Undo(caret));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"say hello", "world"}));
    EXPECT_EQ(ReplaceNextInBuffer(b, Repl("absent", "x"), sel, false, false), 0);
}

TEST(TextReplace, ReplaceAllRunsFromTheCaretAndStopsAtAnEmptyMatch)
{
    CTextBuffer b;
    Load(b, "foo\r\nboo");
    TextSelection sel{{1, 0}, {1, 0}};
    EXPECT_EQ(ReplaceNextInBuffer(b, Repl("o", "0"), sel, true, false), 4);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"f00", "b00"}));
    EXPECT_EQ(sel.caret, TextPos(3, 1));

    Load(b, "aab aab");
    sel = TextSelection{};
    EXPECT_EQ(ReplaceNextInBuffer(b, Repl("a*", "x", true), sel, true, false), 1);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"xb aab"}));

    // A replacement that contains the pattern is not searched again.
    Load(b, "aaa");
    sel = TextSelection{};
    EXPECT_EQ(ReplaceNextInBuffer(b, Repl("a", "aa"), sel, true, false), 3);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"aaaaaa"}));

    // The replace options' own case setting counts.
    Load(b, "a A a A");
    sel = TextSelection{};
    EXPECT_EQ(ReplaceNextInBuffer(b, Repl("A", "-", false, true), sel, true, false), 2);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"a - a -"}));
}

TEST(TextReplace, SingleReplaceOfAnEmptyMatchInsertsAtTheCaret)
{
    CTextBuffer b;
    Load(b, "bc");
    TextSelection sel{{0, 0}, {0, 0}};
    EXPECT_EQ(ReplaceNextInBuffer(b, Repl("a*", "x", true), sel, false, false), 1);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"xbc"}));
    EXPECT_EQ(sel.anchor, TextPos(0, 0));
    EXPECT_EQ(sel.caret, TextPos(1, 0));
}

TEST(TextReplace, ReplacementIsConvertedToTheDosCodePage)
{
    CTextBuffer b;
    Load(b, "x");
    TextSelection sel{};
    EXPECT_EQ(ReplaceNextInBuffer(b, Repl("x", "\xC4\xE0"), sel, false, true), 1);  // "Да" in CP1251
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"\x84\xA0"}));
}

TEST(TextReplace, ReadOnlyBufferStopsReplaceAll)
{
    CTextBuffer b;
    Load(b, "aaa");
    b.SetReadOnly(true);
    TextSelection sel{};
    EXPECT_EQ(ReplaceNextInBuffer(b, Repl("a", "b"), sel, true, false), 0);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"aaa"}));
}

// The value of a key as the profile holds it, "<none>" when missing.
std::string Value(const platform::ProfileFile& f, const char* section, const char* key)
{
    return f.ReadString(section, key, "<none>");
}

TEST(TextSearchOptions, ReplaceOptionsRoundTripThroughTheProfile)
{
    platform::ProfileFile store;
    TTextReplOpts saved = Repl("a\\nb", "c", true, true);
    saved.Save(store, "TextReplace");
    EXPECT_EQ(Value(store, "TextReplace", "UseRegexp"), "1");
    EXPECT_EQ(Value(store, "TextReplace", "CaseSense"), "1");
    EXPECT_EQ(Value(store, "TextReplace", "Text"), "a\\nb");
    EXPECT_EQ(Value(store, "TextReplace", "Replace"), "c");

    TTextReplOpts loaded;
    TTextSearchOpts& asSearch = loaded;
    asSearch.Load(store, "TextReplace");  // virtual: the replacement comes along
    EXPECT_TRUE(loaded.useRegexp);
    EXPECT_TRUE(loaded.caseSensitive);
    EXPECT_EQ(loaded.text, "a\\nb");
    EXPECT_EQ(loaded.replacement, "c");

    TTextSearchOpts search;
    search.Load(store, "TextSearch");  // a missing section gives the defaults
    EXPECT_FALSE(search.useRegexp);
    EXPECT_FALSE(search.caseSensitive);
    EXPECT_EQ(search.text, "");
    search.useRegexp = false;
    search.Save(store, "TextSearch");
    EXPECT_EQ(Value(store, "TextSearch", "UseRegexp"), "0");
    EXPECT_EQ(Value(store, "TextSearch", "Replace"), "<none>");
}

TEST(TextSearchOptions, LoadReadsFlagsAsIntegersAndLimitsTexts)
{
    platform::ProfileFile store;
    store.Parse("[S]\nUseRegexp=7\nCaseSense=0\nText=" + std::string(300, 'x') + "\nReplace="
                + std::string(256, 'y') + "\n");
    TTextReplOpts o;
    o.Load(store, "S");
    EXPECT_TRUE(o.useRegexp);
    EXPECT_FALSE(o.caseSensitive);
    EXPECT_EQ(o.text, std::string(255, 'x'));
    EXPECT_EQ(o.replacement, std::string(255, 'y'));
}

}  // namespace
