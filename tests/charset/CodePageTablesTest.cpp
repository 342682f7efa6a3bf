// The code-page tables checked entry by entry against the C library's iconv, and the numbering of
// the code pages (names and menu command ids).

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "IconvReference.h"
#include "charset/CodePages.h"

using namespace charset;

namespace {

struct IconvName {
    int codePage;
    const char* name;
};

// Every code page that iconv knows under its own name. 23 (CP895) is checked separately.
constexpr IconvName kIconvNames[] = {
    {0, "ISO-8859-1"},  {1, "ISO-8859-2"},   {2, "ISO-8859-3"},   {3, "ISO-8859-4"},
    {4, "ISO-8859-5"},  {5, "ISO-8859-6"},   {6, "ISO-8859-7"},   {7, "ISO-8859-8"},
    {8, "ISO-8859-9"},  {9, "ISO-8859-10"},  {10, "ISO-8859-13"}, {11, "ISO-8859-14"},
    {12, "ISO-8859-15"}, {13, "CP1250"},     {14, "CP1251"},      {15, "CP1252"},
    {16, "CP1253"},     {17, "CP1254"},      {18, "CP1255"},      {19, "CP1256"},
    {20, "CP1257"},     {21, "CP1258"},      {22, "KOI8-R"},      {24, "IBM852"},
    {25, "IBM866"},
};

constexpr char32_t kUndefined = 0xFFFD;

// iconv knows ISO-8859-7 in its 2003 edition; the 1987 edition leaves these three bytes undefined.
bool AddedToIso88597In2003(int codePage, int byte)
{
    return codePage == 6 && (byte == 0xA4 || byte == 0xA5 || byte == 0xAA);
}

// The Czech and Slovak half of the Kamenicky code page, 0x80-0xAF, as its chart shows it.
constexpr char32_t kKamenicky80[] =
    U"ČüéďäĎŤčěĚĹÍľĺÄÁ"
    U"ÉžŽôöÓůÚýÖÜŠĽÝŘť"
    U"áíóúňŇŮÔšřŕŔ¼§«»";

}  // namespace

TEST(CodePageTables, EveryEntryMatchesIconv)
{
    if (!charsettest::DecodeByte("IBM866", 0x80))
        GTEST_SKIP() << "iconv has no IBM866 conversion on this system";
    for (const IconvName& ref : kIconvNames) {
        for (int b = 0x80; b <= 0xFF; ++b) {
            std::optional<char32_t> expected = charsettest::DecodeByte(ref.name, static_cast<unsigned char>(b));
            char32_t want = expected && !AddedToIso88597In2003(ref.codePage, b) ? *expected : kUndefined;
            EXPECT_EQ(ByteToUnicode(static_cast<unsigned char>(b), ref.codePage), want)
                << ref.name << " byte 0x" << std::hex << b;
        }
    }
}

TEST(CodePageTables, Cp895IsKamenickyWithTheBoxCharactersOfCp437)
{
    static_assert(std::size(kKamenicky80) - 1 == 0x30);
    for (int b = 0x80; b <= 0xAF; ++b)
        EXPECT_EQ(ByteToUnicode(static_cast<unsigned char>(b), kCp895), kKamenicky80[b - 0x80])
            << "byte 0x" << std::hex << b;
    if (!charsettest::DecodeByte("IBM437", 0xB0))
        GTEST_SKIP() << "iconv has no IBM437 conversion on this system";
    for (int b = 0xB0; b <= 0xFF; ++b)
        EXPECT_EQ(ByteToUnicode(static_cast<unsigned char>(b), kCp895),
                  charsettest::DecodeByte("IBM437", static_cast<unsigned char>(b)).value_or(0))
            << "byte 0x" << std::hex << b;
}

TEST(CodePageTables, AsciiIsTheSameInEveryCodePage)
{
    for (int cp = 0; cp < kCodePageCount; ++cp)
        for (int b = 0; b < 0x80; ++b)
            ASSERT_EQ(ByteToUnicode(static_cast<unsigned char>(b), cp), static_cast<char32_t>(b)) << cp;
}

TEST(CodePageNumbers, CommandIdsMapBothWays)
{
    std::set<unsigned> ids;
    for (int cp = 0; cp < kCodePageCount; ++cp) {
        ids.insert(CodePageCommand(cp));
        EXPECT_EQ(CodePageOfCommand(CodePageCommand(cp)), cp);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kCodePageCount));
    EXPECT_EQ(CodePageCommand(0), 32850u);
    EXPECT_EQ(CodePageCommand(19), 32869u);
    EXPECT_EQ(CodePageCommand(20), 32872u);
    EXPECT_EQ(CodePageCommand(kKoi8R), 32878u);
    EXPECT_EQ(CodePageCommand(kCp895), 32875u);
    EXPECT_EQ(CodePageCommand(kCp866), 32877u);
    for (unsigned notACodePage : {32849u, 32870u, 32871u, 32874u, 32879u})
        EXPECT_EQ(CodePageOfCommand(notACodePage), -1) << notACodePage;
}

TEST(CodePageNumbers, NamesAreFoundIgnoringCase)
{
    EXPECT_STREQ(CodePageName(kKoi8R), "KOI8-R");
    EXPECT_STREQ(CodePageName(kCp1251), "CP1251");
    EXPECT_EQ(FindCodePage("koi8-r"), kKoi8R);
    EXPECT_EQ(FindCodePage("Cp866"), kCp866);
    EXPECT_EQ(FindCodePage("ISO-8859-13"), 10);
    EXPECT_EQ(FindCodePage("CP437"), std::nullopt);
    EXPECT_EQ(FindCodePage("CP86"), std::nullopt);
    EXPECT_EQ(FindCodePage(""), std::nullopt);
}

TEST(CodePageNumbers, AnOutOfRangeNumberStandsForCp866)
{
    for (int bad : {-1, 26, 1000}) {
        EXPECT_FALSE(IsValidCodePage(bad));
        EXPECT_EQ(NormalizeCodePage(bad), kCp866);
        EXPECT_EQ(ByteToUnicode(0x80, bad), ByteToUnicode(0x80, kCp866));
        EXPECT_STREQ(CodePageName(bad), "CP866");
    }
    EXPECT_TRUE(IsValidCodePage(0));
    EXPECT_TRUE(IsValidCodePage(25));
}
