// The pattern language: syntax, operators, escapes, classes, case switches, word boundaries,
// captures, invalid patterns, and the matcher's limits on long texts and explosive patterns.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "textedit/Regex.h"

namespace {

struct Found {
    bool matched = false;
    int start = -1;
    int end = -1;
};

Found Search(const char* pattern, const std::string& text, bool caseSensitive = true,
             TextCodePage cp = TextCodePage::Cp866, int from = 0, int* slots = nullptr)
{
    RegexHandle rx{RegexCompile(pattern)};
    EXPECT_TRUE(rx != nullptr) << pattern;
    if (!rx)
        return {};
    int local[kRegexSlots];
    int* caps = slots != nullptr ? slots : local;
    Found f;
    f.matched = RegexSearch(rx.get(), text.data(), int(text.size()), from, caps, caseSensitive, cp);
    f.start = caps[0];
    f.end = caps[64];
    return f;
}

struct MatchCase {
    const char* name;
    const char* pattern;
    std::string text;
    bool caseSensitive;
    TextCodePage cp;
    bool matched;
    int start;
    int end;
};

class RegexMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RegexMatch, FindsTheExpectedSpan)
{
    const MatchCase& c = GetParam();
    Found f = Search(c.pattern, c.text, c.caseSensitive, c.cp);
    EXPECT_EQ(f.matched, c.matched);
    if (c.matched) {
        EXPECT_EQ(f.start, c.start);
        EXPECT_EQ(f.end, c.end);
    } else {
        EXPECT_EQ(f.start, -1);
    }
}

constexpr TextCodePage k866 = TextCodePage::Cp866;
constexpr TextCodePage k1251 = TextCodePage::Cp1251;

INSTANTIATE_TEST_SUITE_P(
    Operators, RegexMatch,
    ::testing::Values(
        MatchCase{"AltTakesOneAtomEachSide_abd", "ab|cd", "abd", true, k866, true, 0, 3},
        MatchCase{"AltTakesOneAtomEachSide_acd", "ab|cd", "acd", true, k866, true, 0, 3},
        MatchCase{"AltTakesOneAtomEachSide_abcd", "ab|cd", "abcd", true, k866, false, 0, 0},
        MatchCase{"AltChain", "xa|b|cy", "xcy", true, k866, true, 0, 3},
        MatchCase{"AltRightGroup", "x|(yz)w", "yzw", true, k866, true, 0, 3},
        MatchCase{"AltRightGroupSkipped", "x|(yz)w", "xw", true, k866, true, 0, 2},
        MatchCase{"AltRightRepeatSkipped", "a|b*c", "ac", true, k866, true, 0, 2},
        MatchCase{"MinimalStarGrowsUntilRestMatches", "a@b", "aab", true, k866, true, 0, 3},
        MatchCase{"MinimalPlusTakesOne", "a#", "aaa", true, k866, true, 0, 1},
        MatchCase{"GreedyPlusTakesAll", "a+", "aaa", true, k866, true, 0, 3},
        MatchCase{"GreedyStarBacksOff", "a*ab", "aaab", true, k866, true, 0, 4},
        MatchCase{"GreedyGroupStarBacksOff", "{ab}*abc", "abababc", true, k866, true, 0, 7},
        MatchCase{"MinimalGroupStar", "<{ab}@c", "ababc", true, k866, true, 0, 5},
        MatchCase{"MinimalBeforeLiteral", "x.@y", "xaybyy", true, k866, true, 0, 3},
        MatchCase{"GreedyBeforeLiteral", "x.*y", "xaybyy", true, k866, true, 0, 6},
        MatchCase{"OptionalTriesOneFirst", "colou?r", "color colour", true, k866, true, 0, 5},
        MatchCase{"OptionalGroupEmptyStar", "(a?)*b", "aab", true, k866, true, 0, 3},
        MatchCase{"OptionalGroupEmptyStarNoA", "(a?)*", "b", true, k866, true, 0, 0},
        MatchCase{"NestedStarsEnd", "{a*}*b", "aaab", true, k866, true, 0, 4},
        MatchCase{"PlusOfGroup", "{ab}+", "xababa", true, k866, true, 1, 5},
        MatchCase{"MinimalPlusOfGroup", "{ab}#", "ababa", true, k866, true, 0, 2},
        MatchCase{"EndAnchor", "b$", "abab", true, k866, true, 3, 4},
        MatchCase{"AnyMatchesLineFeed", "a.b", "a\nb", true, k866, true, 0, 3},
        MatchCase{"TopLevelCloseEndsPattern", "ab)cd", "xabx", true, k866, true, 1, 3},
        MatchCase{"EndClosesOpenGroup", "(ab", "ab", true, k866, true, 0, 2},
        MatchCase{"StarAfterCloseBraceOfCaptureGroup", "(ab}*c", "ababc", true, k866, true, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ClassesAndEscapes, RegexMatch,
    ::testing::Values(
        MatchCase{"ClassDigitEscapeIsNotLetterD", "[\\d]", "d5", true, k866, true, 1, 2},
        MatchCase{"ClassRange", "[a-c]+", "xxbcay", true, k866, true, 2, 5},
        MatchCase{"NegatedClass", "[^a-c]", "abcd", true, k866, true, 3, 4},
        MatchCase{"EmptyClassMatchesNothing", "[]", "abc", true, k866, false, 0, 0},
        MatchCase{"EmptyNegatedClassMatchesAnything", "[^]", "q", true, k866, true, 0, 1},
        MatchCase{"ClassEscapeRangeEnds", "[\\x41-\\x43]+", "zABCD", true, k866, true, 1, 4},
        MatchCase{"ClassBlankSet", "[\\s]", "a\tb", true, k866, true, 1, 2},
        MatchCase{"ClassLowerIsAsciiOnly", "[\\L]", "\xA0z", true, k866, true, 1, 2},
        MatchCase{"ClassEscapedBracket", "[\\]]", "a]", true, k866, true, 1, 2},
        MatchCase{"ClassIgnoresCase", "[a]", "A", false, k866, false, 0, 0},
        MatchCase{"Hex", "\\x41", "zA", true, k866, true, 1, 2},
        MatchCase{"Octal", "\\o101", "zA", true, k866, true, 1, 2},
        MatchCase{"Decimal", "\\N065", "zA", true, k866, true, 1, 2},
        MatchCase{"DecimalModulo", "\\N321", "zA", true, k866, true, 1, 2},
        MatchCase{"Tab", "a\\tb", "a\tb", true, k866, true, 0, 3},
        MatchCase{"ParagraphIsCrLf", "x\\py", "x\r\ny", true, k866, true, 0, 4},
        MatchCase{"EscapedOperator", "a\\.b", "axb a.b", true, k866, true, 4, 7},
        MatchCase{"EscapedOtherByte", "\\@", "a@", true, k866, true, 1, 2},
        MatchCase{"BlankAndNonBlank", "\\S\\s\\S", "ab c", true, k866, true, 1, 4},
        MatchCase{"DigitAndNonDigit", "\\D\\d", "12a3", true, k866, true, 2, 4},
        MatchCase{"UpperCyrillic866", "\\U", "a\x81", true, k866, true, 1, 2},
        MatchCase{"LowerCyrillic1251", "\\L\\L", "A\xE0\xFF", true, k1251, true, 1, 3},
        MatchCase{"WordCyrillic866", "\\w+", "  \xAF\xE0\xA8", true, k866, true, 2, 5},
        MatchCase{"NonWord", "\\W", "a\xAF-", true, k866, true, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    CaseAndBoundaries, RegexMatch,
    ::testing::Values(
        MatchCase{"IgnoreCaseSwitchInsideSensitiveSearch", "\\cabc", "ABC", true, k866, true, 0, 3},
        MatchCase{"CaseSwitchInsideInsensitiveSearch", "\\Cabc", "ABC", false, k866, false, 0, 0},
        MatchCase{"SwitchMidPattern", "a\\cB", "ab", true, k866, true, 0, 2},
        MatchCase{"SwitchBackOnBacktrack", "{\\cx}?X", "x", true, k866, false, 0, 0},
        MatchCase{"InsensitiveCyrillic1251", "\xEF\xF0\xE8", "\xCF\xD0\xC8", false, k1251, true, 0, 3},
        MatchCase{"InsensitiveCyrillic866", "\xAF\xE0\xA8", "\x8F\x90\x88", false, k866, true, 0, 3},
        MatchCase{"SensitiveCyrillic866", "\xAF\xE0\xA8", "\x8F\x90\x88", true, k866, false, 0, 0},
        MatchCase{"WholeWord", "<word>", "a word.", true, k866, true, 2, 6},
        MatchCase{"NotInsideWord", "<word>", "swords", true, k866, false, 0, 0},
        MatchCase{"BoundaryOnLatinSideOfCyrillic", "ab>", "ab\xE0\xE1", true, k1251, true, 0, 2},
        MatchCase{"NoBoundaryOnCyrillicSide", "<\xE0", "ab\xE0\xE1", true, k1251, false, 0, 0},
        MatchCase{"LatinAfterCyrillicStartsWord", "<ab", "\xE0\xE1" "ab", true, k1251, true, 2, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Regex, CapturesRecordGroupsInOrderOfOpening)
{
    int slots[kRegexSlots];
    Found f = Search("x(a)(b(c))", "xabc", true, k866, 0, slots);
    ASSERT_TRUE(f.matched);
    EXPECT_EQ(slots[1], 1);
    EXPECT_EQ(slots[65], 2);
    EXPECT_EQ(slots[2], 2);
    EXPECT_EQ(slots[66], 4);
    EXPECT_EQ(slots[3], 3);
    EXPECT_EQ(slots[67], 4);
    EXPECT_EQ(slots[4], -1);
    // Groups without capture take no number.
    f = Search("{a}(b)", "ab", true, k866, 0, slots);
    ASSERT_TRUE(f.matched);
    EXPECT_EQ(slots[1], 1);
    EXPECT_EQ(slots[65], 2);
    // A group left out of the match stays unset.
    f = Search("a(x)?b", "ab", true, k866, 0, slots);
    ASSERT_TRUE(f.matched);
    EXPECT_EQ(slots[1], -1);
    EXPECT_EQ(slots[65], -1);
}

TEST(Regex, AnchorAtStartTriesOnlyTheStartPosition)
{
    EXPECT_TRUE(Search("^x", "abxd", true, k866, 2).matched);
    EXPECT_FALSE(Search("^x", "abyx", true, k866, 2).matched);
    Found f = Search("^x", "xx", true, k866, 0);
    EXPECT_TRUE(f.matched);
    EXPECT_EQ(f.start, 0);
    // "from" past the text finds nothing rather than reading beyond it.
    EXPECT_FALSE(Search("x*", "ab", true, k866, 3).matched);
    EXPECT_TRUE(Search("x*", "ab", true, k866, 2).matched);  // empty match at the end
}

TEST(Regex, InvalidPatternsCompileToNull)
{
    const char* invalid[] = {
        "",          // empty
        "*a",        // operator with nothing before it
        "(*a)",      // ... also inside a group
        "a|*",       // repeat of the alternation's no-op exit
        "^*",        // repeat of something that consumes nothing
        "a**",       // repeat directly after a repeat
        "a?+",
        "[a-]",      // range without its end
        "[z-a]",     // range end below its start
        "[abc",      // class without its closing bracket
        "[a-\\s]",   // a set escape cannot end a range
        "\\x4g",     // malformed numeric escapes
        "\\x4",
        "\\o18",
        "\\N06",
        "[\\x4]",
        "ab\\",      // backslash at the end
    };
    for (const char* p : invalid) {
        SCOPED_TRACE(p);
        RegexPattern* rx = RegexCompile(p);
        EXPECT_EQ(rx, nullptr);
        RegexFree(rx);
    }
}

TEST(Regex, AtMostSixtyThreeCapturingGroups)
{
    std::string ok;
    for (int i = 0; i < 63; ++i)
        ok += "(a)";
    RegexHandle rx{RegexCompile(ok.c_str())};
    ASSERT_TRUE(rx);
    EXPECT_EQ(rx->groupCount, 63);
    std::string text(63, 'a');
    int slots[kRegexSlots];
    ASSERT_TRUE(RegexSearch(rx.get(), text.data(), int(text.size()), 0, slots, true));
    EXPECT_EQ(slots[63], 62);
    EXPECT_EQ(slots[127], 63);
    EXPECT_EQ(RegexCompile((ok + "(a)").c_str()), nullptr);
    RegexHandle braces{RegexCompile((ok + "{a}{b}").c_str())};  // groups without capture don't count
    EXPECT_TRUE(braces);
}

TEST(Regex, LongTextNeitherOverflowsTheStackNorHangs)
{
    std::string text(1 << 20, 'x');
    for (size_t i = 100; i < text.size(); i += 81)
        text[i] = '\n';
    const auto t0 = std::chrono::steady_clock::now();
    for (const char* p : {".*", "(.)*", "{x|\\n}*", ".@$"}) {
        SCOPED_TRACE(p);
        Found f = Search(p, text);
        EXPECT_TRUE(f.matched);
        EXPECT_EQ(f.start, 0);
        EXPECT_EQ(f.end, int(text.size()));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
}

TEST(Regex, ExplosivePatternRunsOutOfBudgetAndReportsNoMatch)
{
    RegexHandle rx{RegexCompile("(x*)*y")};
    ASSERT_TRUE(rx);
    const std::string text(64, 'x');
    int slots[kRegexSlots];
    RegexBudget budget;
    budget.steps = 200'000;
    EXPECT_FALSE(RegexSearch(rx.get(), text.data(), int(text.size()), 0, slots, true, k866, &budget));
    EXPECT_TRUE(budget.exhausted);
    EXPECT_EQ(slots[0], -1);
    // A spent budget fails every later search at once.
    const std::string easy = "xy";
    EXPECT_FALSE(RegexSearch(rx.get(), easy.data(), 2, 0, slots, true, k866, &budget));
    // With a budget of its own the same pattern matches where it can.
    EXPECT_TRUE(RegexSearch(rx.get(), easy.data(), 2, 0, slots, true));
}

}  // namespace
