// Tab expansion, drawn bytes and soft-wrap break points of the text views.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "textedit/TextWrap.h"

namespace {

TTabLayout Tabs(int size, bool equal = false, bool show = false, bool useDos = false)
{
    TTabLayout t;
    t.tabSize = size;
    t.equalTabs = equal;
    t.showTabs = show;
    t.useDos = useDos;
    return t;
}

std::vector<int> Breaks(const std::string& line, int width, const TTabLayout& tabs = Tabs(8),
                        const TLineChars* chars = nullptr)
{
    std::vector<int> breaks{-1};  // must be cleared
    ComputeRowBreaks(line.data(), int(line.size()), width, tabs, breaks, chars);
    return breaks;
}

// Every second byte continues the character before it, as in a double-byte code page.
struct PairedBytes : TLineChars {
    bool IsTrailByte(int i) const override { return i % 2 == 1; }
};

TEST(TextWrap, TabAdvancesToTheNextStopOrByTheTabSize)
{
    struct {
        const char* line;
        int size;
        bool equal;
        int width;
    } cases[] = {
        {"a\tb", 4, false, 5},    // the tab at column 1 takes 3 columns
        {"a\tb", 4, true, 6},     // equal tabs: always 4
        {"\t\t", 4, false, 8},
        {"abcd\t", 4, false, 8},  // a tab on a stop takes a whole tab
        {"a\tb", 0, false, 3},    // a tab size below 1 counts as 1
        {"", 4, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string line = c.line;
        EXPECT_EQ(DisplayWidth(line.data(), int(line.size()), Tabs(c.size, c.equal)), c.width);
    }
}

TEST(TextWrap, TrailBytesTakeNoColumn)
{
    const std::string line = "aAbB\tcC";
    PairedBytes chars;
    // The leads a, b, the tab (to the stop at 4) and c count; A, B and C do not.
    EXPECT_EQ(DisplayColumnAt(line.data(), int(line.size()), 4, Tabs(4), &chars), 2);
    EXPECT_EQ(DisplayColumnAt(line.data(), int(line.size()), 99, Tabs(4), &chars), 2 + 2 + 1);
}

struct WrapCase {
    const char* name;
    std::string line;
    int width;
    std::vector<int> expected;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

const WrapCase kWrapCases[] = {
    {"BreaksBeforeTheWordThatCrossesTheWidth", "abcd efghijkl", 10, {5}},
    {"LongWordIsCutWhereItReachesTheWidth", std::string(25, 'w'), 10, {9, 19}},
    {"EmptyLineHasNoBreaks", "", 10, {}},
    {"ShortLineHasNoBreaks", "abcdefghi", 10, {}},
    {"ReachingTheWidthBreaks", "abcdefghij", 10, {9}},
    {"SpacesStayAtTheEndOfTheRow", "aaaa bbbb cccc", 10, {5}},
    {"TrailingSpaceCountsTowardsTheWidth", "one two three four five six", 10, {8, 14, 19}},
    {"WidthOneIsOneCharacterPerRow", "abc", 1, {1, 2}},
    {"WidthZeroCountsAsOne", "abc", 0, {1, 2}},
    {"TabCountsToItsStop", "ab\tcdefgh ij", 10, {3}},
};

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, GivesTheBreaks)
{
    const WrapCase& c = GetParam();
    EXPECT_EQ(Breaks(c.line, c.width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(TextWrap, WrapTest, testing::ValuesIn(kWrapCases),
                         [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(TextWrap, WrapUsesTabStopsEvenWithEqualTabs)
{
    // "a", then a tab to column 4 under tab stops (6 under equal tabs), then letters.
    EXPECT_EQ(Breaks("a\tbcdefgh", 10, Tabs(4, true)), Breaks("a\tbcdefgh", 10, Tabs(4, false)));
    EXPECT_EQ(Breaks("a\tbcdefgh", 10, Tabs(4, true)), (std::vector<int>{2}));
}

TEST(TextWrap, NeverBreaksInsideACharacter)
{
    PairedBytes chars;
    // Three two-byte characters in rows of two columns.
    EXPECT_EQ(Breaks("aAbBcC", 2, Tabs(8), &chars), (std::vector<int>{2}));
    EXPECT_EQ(Breaks(std::string(20, 'x'), 3, Tabs(8), &chars), (std::vector<int>{4, 10, 16}));
}

TEST(TextWrap, ExpandsTabsAndMarks)
{
    struct {
        const char* name;
        std::string line;
        int from;
        int count;
        TTabLayout tabs;
        std::string expected;
    } cases[] = {
        {"TabMarkThenSpaces", "\tx", 0, 2, Tabs(4, false, true), "\xBB   x"},
        {"DosMarks", "\ta b", 0, 4, Tabs(4, false, true, true), "\xFD   a\xFA" "b"},
        {"SpaceMarkWithShowTabs", "a b", 0, 3, Tabs(4, false, true), "a\x95" "b"},
        {"PlainTabIsSpaces", "\tx", 0, 2, Tabs(4), "    x"},
        {"StopsCountFromTheLineStart", "ab\tc", 2, 2, Tabs(4), "  c"},
        {"EqualTabsFromTheMiddle", "ab\tc", 2, 2, Tabs(4, true), "    c"},
        {"NoTabsIsACopy", "plain text", 6, 4, Tabs(4), "text"},
        {"CountIsClampedToTheLine", "abc", 1, 99, Tabs(4), "bc"},
        {"NothingPastTheEnd", "abc", 3, 5, Tabs(4), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpandTabsForDisplay(c.line.data(), int(c.line.size()), c.from, c.count, c.tabs),
                  c.expected);
    }
}

}  // namespace
