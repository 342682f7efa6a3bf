// Message character sets: UTF-8 sequences and cells, the names FidoNet kludges give the sets,
// conversion between sets with plain forms, and the viewer's choice of the set it shows a message in.

#include <gtest/gtest.h>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "charset/Utf8.h"

using namespace charset;

TEST(Utf8, MalformedBytesAreCharactersOfTheirOwn)
{
    struct Case {
        const char* name;
        std::string text;
        size_t pos;
        char32_t ch;
        size_t length;
    };
    const Case cases[] = {
        {"ascii", "a", 0, U'a', 1},
        {"cyrillic", "я", 0, U'я', 2},
        {"cjk", "日", 0, U'日', 3},
        {"astral", "\xF0\x9F\x98\x80", 0, 0x1F600, 4},
        {"stray continuation", "\x80", 0, 0xFFFD, 1},
        {"truncated at the end", "\xD0", 0, 0xFFFD, 1},
        {"truncated before ascii", "\xE6\x97" "a", 0, 0xFFFD, 1},
        {"overlong", "\xC0\xAF", 0, 0xFFFD, 1},
        {"surrogate", "\xED\xA0\x80", 0, 0xFFFD, 1},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0xFFFD, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t length = 0;
        EXPECT_EQ(Utf8CharAt(c.text, c.pos, &length), c.ch);
        EXPECT_EQ(length, c.length);
    }
    EXPECT_TRUE(IsValidUtf8("Привет, 日本"));
    EXPECT_FALSE(IsValidUtf8("abc\xD0"));
}

TEST(Utf8, CellsOfWideAndCombiningCharacters)
{
    EXPECT_EQ(CharCells(U'a'), 1);
    EXPECT_EQ(CharCells(U'Ж'), 1);
    EXPECT_EQ(CharCells(U'日'), 2);
    EXPECT_EQ(CharCells(U'한'), 2);
    EXPECT_EQ(CharCells(U'ア'), 2);
    EXPECT_EQ(CharCells(0xFF21), 2);  // full-width A
    EXPECT_TRUE(IsCombiningChar(0x0301));
    EXPECT_TRUE(IsCombiningChar(0x0483));  // Cyrillic titlo
    EXPECT_TRUE(IsCombiningChar(0xFE0F));
    EXPECT_FALSE(IsCombiningChar(U'a'));
    EXPECT_FALSE(IsCombiningChar(U'й'));
}

TEST(Utf8, PrefixEndsAtACharacterBoundary)
{
    const std::string name = "Вася Пупкин";  // two bytes a letter
    EXPECT_EQ(Utf8PrefixLength(name, 100), name.size());
    EXPECT_EQ(Utf8PrefixLength(name, 5), 4u);  // "Ва" and not half of "с"
    EXPECT_EQ(Utf8PrefixLength(name, 8), 8u);  // "Вася" ends at 8
    EXPECT_EQ(Utf8PrefixLength("日本語", 7), 6u);
    EXPECT_EQ(Utf8PrefixLength("ab\xD0", 3), 3u);  // a malformed last byte is a character
    EXPECT_EQ(Utf8PrefixLength("", 0), 0u);
}

TEST(Charsets, KludgeNamesOfTheSets)
{
    struct Case {
        const char* value;
        std::optional<int> set;
    };
    const Case byName[] = {
        {"CP866 2", kCp866},       {"IBMPC 2", kCp866},     {"+7_FIDO 2", kCp866},
        {"UTF-8 4", kUtf8},        {"utf8", kUtf8},         {"KOI8-R 2", kKoi8R},
        {"KOI8-U 2", kKoi8R},      {"CP1251 2", kCp1251},   {"Windows-1251", kCp1251},
        {"LATIN-1 2", 0},          {"ISO-8859-1 2", 0},     {"LATIN-2 2", 1},
        {"ISO-8859-5", 4},         {"LATIN-9 2", 12},       {"CP852 2", 24},
        {"  CP1252 2", 15},        {"ASCII 1", std::nullopt}, {"CP437 2", std::nullopt},
        {"", std::nullopt},        {"MAC 2", std::nullopt},
    };
    for (const Case& c : byName) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FidoCharsetByName(c.value), c.set);
    }
    const Case byNumber[] = {
        {"866", kCp866}, {"1251", kCp1251}, {"20866", kKoi8R}, {"65001", kUtf8}, {"28591", 0},
        {"437", std::nullopt}, {"x", std::nullopt},
    };
    for (const Case& c : byNumber) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FidoCharsetByNumber(c.value), c.set);
    }
    EXPECT_EQ(ChrsKludgeValue(kUtf8), "UTF-8 4");
    EXPECT_EQ(ChrsKludgeValue(kCp866), "CP866 2");
    EXPECT_EQ(ChrsKludgeValue(0), "LATIN-1 2");
    // What we write reads back as the same set.
    for (int set = 0; set < kCharsetCount; ++set)
        EXPECT_EQ(FidoCharsetByName(ChrsKludgeValue(set)), set) << set;
    EXPECT_EQ(CharsetOfCommand(CharsetCommand(kUtf8)), kUtf8);
    EXPECT_EQ(CharsetOfCommand(CharsetCommand(kKoi8R)), kKoi8R);
}

TEST(Charsets, ConversionKeepsOrPlainsEveryCharacterAndCountsTheRest)
{
    struct Case {
        const char* name;
        std::string utf8;
        int to;
        std::string expected;
        size_t unmapped;
    };
    const Case cases[] = {
        {"russian into CP866", "Привет", kCp866, "\x8F\xE0\xA8\xA2\xA5\xE2", 0},
        {"quotes and dashes", "«a» „b“ – c — d…", kCp866, "\"a\" \"b\" - c - d...", 0},
        {"numero kept where the set has it", "№5", kCp866, "\xFC" "5", 0},
        {"numero plain where it has not", "№5", 0, "N5", 0},
        {"no-break space", "a\u00A0b", 0, "a\xA0" "b", 0},
        {"no-break space into KOI8-R", "a\u00A0b", kKoi8R, "a\x9A" "b", 0},
        {"typographic kept in CP1251", "«»—", kCp1251, "\xAB\xBB\x97", 0},
        {"what has no plain form is counted", "日本 ok ü", kCp866, "?? ok ?", 3},
        {"into UTF-8 nothing is lost", "日本 ok ü", kUtf8, "日本 ok ü", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t unmapped = 99;
        EXPECT_EQ(ConvertText(c.utf8, kUtf8, c.to, &unmapped), c.expected);
        EXPECT_EQ(unmapped, c.unmapped);
        EXPECT_EQ(UnmappableCount(c.utf8, kUtf8, c.to), c.unmapped);
    }
    // Between code pages and from them into UTF-8.
    EXPECT_EQ(ConvertText("\xF0\xD2\xC9\xD7\xC5\xD4", kKoi8R, kUtf8), "Привет");
    EXPECT_EQ(ConvertText("\xF0\xD2\xC9\xD7\xC5\xD4", kKoi8R, kCp866), "\x8F\xE0\xA8\xA2\xA5\xE2");
    EXPECT_EQ(ConvertText("caf\xE9", 0, kUtf8), "café");
    // Malformed UTF-8 is converted, not trusted.
    EXPECT_EQ(ConvertText("a\xD0", kUtf8, kUtf8), "a\uFFFD");
    EXPECT_EQ(ConvertText("a\xD0", kCp866, kCp866), "a\xD0");
    EXPECT_EQ(ConvertText("a\xD0" "b", kUtf8, kCp866), "a?b");
}

TEST(Charsets, ViewerShowsInTheDisplayCodePageOnlyWhatItHolds)
{
    TViewerSource koi8{"", "\xF0\xD2\xC9\xD7\xC5\xD4", "", false, false};
    TViewerDisplay shown = ViewerDisplay(koi8, kKoi8R, false, true);
    EXPECT_EQ(shown.set, kCp1251);
    EXPECT_EQ(shown.text, "\xCF\xF0\xE8\xE2\xE5\xF2");

    TViewerSource latin{"", "caf\xE9", "", false, false};
    shown = ViewerDisplay(latin, 0, false, true);
    EXPECT_EQ(shown.set, kUtf8);
    EXPECT_EQ(shown.text, "café");
    // The old way: what CP1251 lacks is a question mark.
    shown = ViewerDisplay(latin, 0, false, false);
    EXPECT_EQ(shown.set, kCp1251);
    EXPECT_EQ(shown.text, "caf?");

    TViewerSource utf8{"\x01" "CHRS: UTF-8 4\r", "日本\r", "SEEN-BY: 1/1\r", true, true};
    shown = ViewerDisplay(utf8, kUtf8, true, false);
    EXPECT_EQ(shown.set, kUtf8);
    EXPECT_EQ(shown.text, "\x01" "CHRS: UTF-8 4\r日本\rSEEN-BY: 1/1\r");
    // A hidden part that the display cannot hold does not decide while it is hidden.
    TViewerSource boxes{"", "\x8F\xE0\xA8\xA2\xA5\xE2", "\xC9\xCD\xBB", false, false};
    EXPECT_EQ(ViewerDisplay(boxes, kCp866, false, true).set, kCp1251);
    boxes.showHidden = true;
    EXPECT_EQ(ViewerDisplay(boxes, kCp866, false, true).set, kUtf8);
    EXPECT_EQ(ViewerDisplay(boxes, kCp866, true, true).set, kCp866);
}
