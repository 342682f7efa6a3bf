// Line classes, the quote test and the emphasis scan of the text views' colouring.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "textedit/LineColours.h"

namespace {

using CC = ColourClass;

std::vector<TColourBlock> Blocks(const std::string& line, TextCodePage cp = TextCodePage::Cp1251)
{
    std::vector<TColourBlock> blocks;
    FindColourBlocks(line.data(), int(line.size()), cp, blocks);
    return blocks;
}

std::string Describe(const std::vector<TColourBlock>& blocks)
{
    std::string s;
    for (const TColourBlock& b : blocks)
        s += "(" + std::to_string(b.start) + "," + std::to_string(int(b.cls)) + ")";
    return s;
}

struct ClassCase {
    const char* name;
    std::string line;
    TextCodePage cp;
    CC expected;
};

void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

const ClassCase kClassCases[] = {
    {"SeenByInCapitalsIsKludge", "SEEN-BY: 5020/52 715", TextCodePage::Cp1251, CC::Kludge},
    {"SeenByInLowerCaseIsText", "seen-by: 5020/52 715", TextCodePage::Cp1251, CC::Text},
    {"ControlByteOpensKludge", "\x01MSGID: 2:5020/52 1234abcd", TextCodePage::Cp1251, CC::Kludge},
    {"LoneControlByteIsKludge", "\x01", TextCodePage::Cp1251, CC::Kludge},
    {"OriginWithText", " * Origin: Somewhere (2:5020/52)", TextCodePage::Cp1251, CC::Origin},
    {"BareOriginIsText", " * Origin: ", TextCodePage::Cp1251, CC::Text},
    {"ThreeDotsAloneAreText", "...", TextCodePage::Cp1251, CC::Text},
    {"ThreeDotsSpaceWordIsTagline", "... word", TextCodePage::Cp1251, CC::Tagline},
    {"FourDashesAreTearline", "----", TextCodePage::Cp1251, CC::Tearline},
    {"TwoDashesAreText", "--", TextCodePage::Cp1251, CC::Text},
    {"InitialsOneSignIsOddQuote", " AB> text", TextCodePage::Cp1251, CC::QuoteOdd},
    {"InitialsTwoSignsIsEvenQuote", " AB>> text", TextCodePage::Cp1251, CC::QuoteEven},
    {"TwoSignsAtStartIsEvenQuote", ">> text", TextCodePage::Cp1251, CC::QuoteEven},
    {"DepthIsTheRunEndingAtTheLastSign", " AB>> CD> text", TextCodePage::Cp1251, CC::QuoteOdd},
    {"CommaBeforeSignIsText", " A,B> text", TextCodePage::Cp1251, CC::Text},
    {"SignsFromTheSetMayLead", "*!@#$%^&> text", TextCodePage::Cp1251, CC::QuoteOdd},
    {"FirstSignAtByte14IsQuote", std::string(14, ' ') + "> text", TextCodePage::Cp1251, CC::QuoteOdd},
    {"FirstSignAtByte15IsText", std::string(15, ' ') + "> text", TextCodePage::Cp1251, CC::Text},
    {"LastSignOutsideWindowDoesNotCount", std::string(13, ' ') + ">" + ">>", TextCodePage::Cp1251, CC::QuoteEven},
    {"NulBeforeSignIsText", std::string("A\0> text", 8), TextCodePage::Cp1251, CC::Text},
    // The Russian initials И and В: bytes 0x88 0x82 in CP866, 0xC8 0xC2 in CP1251.
    {"RussianInitialsCp866", "\x88\x82> text", TextCodePage::Cp866, CC::QuoteOdd},
    {"RussianInitialsCp1251", "\xC8\xC2> text", TextCodePage::Cp1251, CC::QuoteOdd},
    {"Cp866InitialsReadAsCp1251AreText", "\x88\x82> text", TextCodePage::Cp1251, CC::Text},
};

class LineClassTest : public testing::TestWithParam<ClassCase> {};

TEST_P(LineClassTest, GivesTheClass)
{
    const ClassCase& c = GetParam();
    EXPECT_EQ(LineClass(c.line.data(), int(c.line.size()), c.cp), c.expected);
    // Classed lines are one block; a plain line starts with a Text block.
    std::vector<TColourBlock> blocks = Blocks(c.line, c.cp);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0], (TColourBlock{0, c.expected}));
    if (c.expected != CC::Text) {
        EXPECT_EQ(blocks.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(LineColours, LineClassTest, testing::ValuesIn(kClassCases),
                         [](const testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

TEST(LineColours, QuotePrefixEndsAtTheLastSignInTheWindow)
{
    struct {
        std::string line;
        int expected;
    } cases[] = {
        {" AB> one two", 3},
        {" AB>> CD> one", 8},
        {">", 0},
        {"", -1},
        {"no quote here", -1},
        {"ab> " + std::string(20, 'x') + ">", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FindQuotePrefix(c.line.data(), int(c.line.size()), TextCodePage::Cp1251), c.expected);
    }
}

struct EmphasisCase {
    const char* name;
    std::string line;
    std::vector<TColourBlock> expected;
};

void PrintTo(const EmphasisCase& c, std::ostream* os) { *os << c.name; }

const EmphasisCase kEmphasisCases[] = {
    {"StarsAroundWord", "a *word* b", {{0, CC::Text}, {2, CC::MarkStar}, {8, CC::Text}}},
    {"LetterBeforeOpener", "a*word* b", {{0, CC::Text}}},
    {"LetterAfterCloser", "a *word*b", {{0, CC::Text}}},
    {"CommentAtLineStart", "/* note */", {{0, CC::MarkComment}}},
    {"OnlyTheFirstCloserIsTried", "_a_b_", {{0, CC::Text}}},
    {"HashAtStart", "#hash# x", {{0, CC::MarkHash}, {6, CC::Text}}},
    {"Underscores", "x _u_ y", {{0, CC::Text}, {2, CC::MarkUnderscore}, {5, CC::Text}}},
    {"Slashes", "x /it/ y", {{0, CC::Text}, {2, CC::MarkSlash}, {6, CC::Text}}},
    {"HashUnderscore", "x #_a_# y", {{0, CC::Text}, {2, CC::MarkHashUnderscore}, {7, CC::Text}}},
    {"HashStar", "x #*a*# y", {{0, CC::Text}, {2, CC::MarkHashStar}, {7, CC::Text}}},
    {"StarUnderscore", "x *_a_* y", {{0, CC::Text}, {2, CC::MarkStarUnderscore}, {7, CC::Text}}},
    {"SlashUnderscore", "x /_a_/ y", {{0, CC::Text}, {2, CC::MarkSlashUnderscore}, {7, CC::Text}}},
    {"HashSlash", "x #/a/# y", {{0, CC::Text}, {2, CC::MarkHashSlash}, {7, CC::Text}}},
    {"DoubledMarkIsPlain", "x **bold** y", {{0, CC::Text}}},
    {"SamePairClosesWhenReversedIsMissing", "x /*a /* y", {{0, CC::Text}, {2, CC::MarkComment}, {8, CC::Text}}},
    {"TwoEmphases", "*a* and *b*", {{0, CC::MarkStar}, {3, CC::Text}, {8, CC::MarkStar}}},
    {"PunctuationDelimits", "(*a*)", {{0, CC::Text}, {1, CC::MarkStar}, {4, CC::Text}}},
    {"FailedCloserGoesOnAfterOpener", "*a*b *c*", {{0, CC::Text}, {5, CC::MarkStar}}},
    {"NoCloser", "x *a y", {{0, CC::Text}}},
    {"QuoteLinesGetNoEmphasis", " AB> *x*", {{0, CC::QuoteOdd}}},
    {"EmptyLine", "", {{0, CC::Text}}},
};

class EmphasisTest : public testing::TestWithParam<EmphasisCase> {};

TEST_P(EmphasisTest, GivesTheBlocks)
{
    const EmphasisCase& c = GetParam();
    EXPECT_EQ(Describe(Blocks(c.line)), Describe(c.expected)) << c.line;
}

INSTANTIATE_TEST_SUITE_P(LineColours, EmphasisTest, testing::ValuesIn(kEmphasisCases),
                         [](const testing::TestParamInfo<EmphasisCase>& info) { return std::string(info.param.name); });

// The scan written the plain way, searching every closer afresh; the real scan remembers closers
// and has to give the same blocks.
std::vector<TColourBlock> ReferenceBlocks(const std::string& s)
{
    auto isMark = [](char c) { return c && std::strchr("*/_#", c); };
    auto isDelim = [](char c) { return c && std::strchr(" \t|`~=+.,)(&^%$@!", c); };
    auto pairClass = [](char a, char b) {
        static const std::pair<std::string, CC> kPairs[] = {
            {"/*", CC::MarkComment},        {"_#", CC::MarkHashUnderscore}, {"*#", CC::MarkHashStar},
            {"_*", CC::MarkStarUnderscore}, {"_/", CC::MarkSlashUnderscore}, {"#/", CC::MarkHashSlash}};
        const std::string p{a, b}, q{b, a};
        for (const auto& [pair, cls] : kPairs)
            if (p == pair || q == pair)
                return cls;
        return CC::Text;
    };
    std::vector<TColourBlock> raw{{0, CC::Text}};
    const int n = int(s.size());
    for (int i = 0; i < n;) {
        if (!isMark(s[size_t(i)]) || (i > 0 && !isDelim(s[size_t(i - 1)]))) {
            ++i;
            continue;
        }
        size_t closer;
        size_t len;
        CC cls;
        if (i + 1 < n && isMark(s[size_t(i + 1)])) {
            const std::string open = s.substr(size_t(i), 2);
            closer = s.find(std::string{open[1], open[0]}, size_t(i + 2));
            if (closer == std::string::npos)
                closer = s.find(open, size_t(i + 2));
            len = 2;
            cls = pairClass(open[0], open[1]);
        } else {
            closer = s.find(s[size_t(i)], size_t(i + 1));
            len = 1;
            cls = s[size_t(i)] == '*' ? CC::MarkStar : s[size_t(i)] == '#' ? CC::MarkHash
                : s[size_t(i)] == '_' ? CC::MarkUnderscore : CC::MarkSlash;
        }
        if (closer == std::string::npos || !isDelim(closer + len < size_t(n) ? s[closer + len] : ' ')) {
            ++i;
            continue;
        }
        raw.push_back({i, cls});
        raw.push_back({int(closer + len), CC::Text});
        i = int(closer) + 1;
    }
    // The same blocks made minimal: a class per position, then runs.
    std::vector<CC> at(size_t(n) + 1, CC::Text);
    for (size_t k = 0; k < raw.size(); ++k) {
        const int end = k + 1 < raw.size() ? raw[k + 1].start : n;
        for (int p = raw[k].start; p < end; ++p)
            at[size_t(p)] = raw[k].cls;
    }
    std::vector<TColourBlock> out{{0, n > 0 ? at[0] : CC::Text}};
    for (int p = 1; p < n; ++p)
        if (at[size_t(p)] != out.back().cls)
            out.push_back({p, at[size_t(p)]});
    return out;
}

TEST(LineColours, EmphasisScanMatchesThePlainScanOnMixedLines)
{
    const char alphabet[] = "*/_#  a.(b";
    unsigned state = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        const int length = 1 + round % 24;
        for (int k = 0; k < length; ++k) {
            state = state * 1103515245u + 12345u;
            line += alphabet[(state >> 16) % (sizeof alphabet - 1)];
        }
        if (line[0] == '#' && line.size() > 1 && line[1] == '#')
            line[0] = 'x';  // keep the line plain: the tests above cover the classed lines
        if (LineClass(line.data(), int(line.size()), TextCodePage::Cp1251) != CC::Text)
            continue;
        ASSERT_EQ(Describe(Blocks(line)), Describe(ReferenceBlocks(line))) << "line: [" << line << "]";
    }
}

// Openers without their reversed closer, each closing at the next opener: a plain scan searches the
// whole rest of the line for every one of them.
TEST(LineColours, LongLineOfUnclosedOpenersIsScannedInOnePass)
{
    std::string line = "x";
    for (int k = 0; k < 200000; ++k)
        line += " /*";
    line += " ";
    const std::vector<TColourBlock> blocks = Blocks(line);
    ASSERT_GT(blocks.size(), 1000u);
    EXPECT_EQ(blocks[1], (TColourBlock{2, CC::MarkComment}));
    for (size_t k = 1; k < blocks.size(); ++k)
        ASSERT_LT(blocks[k - 1].start, blocks[k].start);
}

}  // namespace
