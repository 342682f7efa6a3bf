// Letter classes and case per code page, checked by hand for the two code pages the program works
// in and against the C library's Unicode classification for all of them.

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <wctype.h>

#include "charset/CharClass.h"
#include "charset/CodePages.h"

using namespace charset;

TEST(CharClass, RussianAndLatinLettersOfCp866AndCp1251)
{
    struct Case {
        const char* name;
        int codePage;
        unsigned char upper;
        unsigned char lower;
    };
    const Case cases[] = {
        {"CP866 A", kCp866, 0x80, 0xA0},  {"CP866 P (first of the upper block)", kCp866, 0x90, 0xE0},
        {"CP866 YA", kCp866, 0x9F, 0xEF}, {"CP866 YO", kCp866, 0xF0, 0xF1},
        {"CP1251 A", kCp1251, 0xC0, 0xE0}, {"CP1251 YA", kCp1251, 0xDF, 0xFF},
        {"CP1251 YO", kCp1251, 0xA8, 0xB8}, {"CP1251 GHE with upturn", kCp1251, 0xA5, 0xB4},
        {"Latin Q", kCp866, 'Q', 'q'},    {"Latin Q", kCp1251, 'Q', 'q'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsUpper(c.upper, c.codePage));
        EXPECT_FALSE(IsLower(c.upper, c.codePage));
        EXPECT_TRUE(IsLower(c.lower, c.codePage));
        EXPECT_FALSE(IsUpper(c.lower, c.codePage));
        EXPECT_TRUE(IsAlpha(c.upper, c.codePage) && IsAlnum(c.lower, c.codePage));
        EXPECT_EQ(ToUpper(c.lower, c.codePage), c.upper);
        EXPECT_EQ(ToLower(c.upper, c.codePage), c.lower);
        EXPECT_EQ(ToUpper(c.upper, c.codePage), c.upper);
    }
}

TEST(CharClass, NonLettersHaveNoCase)
{
    struct Case {
        const char* name;
        int codePage;
        unsigned char byte;
    };
    const Case cases[] = {
        {"CP866 double horizontal", kCp866, 0xCD}, {"CP866 shade", kCp866, 0xB0},
        {"CP866 numero", kCp866, 0xFC},           {"CP866 no-break space", kCp866, 0xFF},
        {"CP1251 guillemet", kCp1251, 0xAB},       {"CP1251 undefined 0x98", kCp1251, 0x98},
        {"CP1252 superscript two", 15, 0xB2},      {"ASCII at sign", kCp866, '@'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsUpper(c.byte, c.codePage));
        EXPECT_FALSE(IsLower(c.byte, c.codePage));
        EXPECT_FALSE(IsAlnum(c.byte, c.codePage));
        EXPECT_EQ(ToUpper(c.byte, c.codePage), c.byte);
        EXPECT_EQ(ToLower(c.byte, c.codePage), c.byte);
    }
    EXPECT_TRUE(IsDigit('0') && IsDigit('9') && IsAlnum('5', kCp866));
    EXPECT_FALSE(IsDigit(0xB2));
}

TEST(CharClass, CaseWithoutAPartnerInTheCodePageStays)
{
    EXPECT_EQ(ToUpper(0xFF, 15), 0x9F);  // y with diaeresis has its capital in CP1252 ...
    EXPECT_EQ(ToUpper(0xFF, 0), 0xFF);   // ... but not in ISO-8859-1
    EXPECT_TRUE(IsLower(0xFF, 0));
    EXPECT_EQ(ToUpper(0xDF, 0), 0xDF);   // sharp s
}

TEST(CharClass, StringUpperCasing)
{
    // "Привет, World" in CP866 and in CP1251.
    EXPECT_EQ(ToUpper("\x8F\xE0\xA8\xA2\xA5\xE2, World \xF1\xCD", kCp866),
              "\x8F\x90\x88\x82\x85\x92, WORLD \xF0\xCD");
    EXPECT_EQ(ToUpper("\xCF\xF0\xE8\xE2\xE5\xF2 \xB8", kCp1251), "\xCF\xD0\xC8\xC2\xC5\xD2 \xA8");
    EXPECT_EQ(ToLower("\x8F\x90 ABC", kCp866), "\xAF\xE0 abc");
}

TEST(CharClass, EveryCodePageAgreesWithTheCLibrarysUnicodeClasses)
{
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr))
        GTEST_SKIP() << "no C.UTF-8 locale on this system";
    // The byte of a character in the code page, or `self` when it has none.
    auto byteOf = [](wint_t ch, int cp, int self) {
        for (int b = 0; b <= 0xFF; ++b)
            if (ByteToUnicode(static_cast<unsigned char>(b), cp) == static_cast<char32_t>(ch) && ch != 0xFFFD)
                return b;
        return self;
    };
    for (int cp = 0; cp < kCodePageCount; ++cp) {
        for (int b = 0; b <= 0xFF; ++b) {
            SCOPED_TRACE(testing::Message() << CodePageName(cp) << " byte 0x" << std::hex << b);
            auto byte = static_cast<unsigned char>(b);
            auto u = static_cast<wint_t>(ByteToUnicode(byte, cp));
            EXPECT_EQ(IsUpper(byte, cp), iswupper_l(u, utf8) != 0);
            EXPECT_EQ(IsLower(byte, cp), iswlower_l(u, utf8) != 0);
            EXPECT_EQ(IsDigit(byte), iswdigit_l(u, utf8) != 0);
            // The C library also counts the Hebrew and Arabic vowel points as letters; Unicode
            // makes them combining marks, and so do we.
            bool vowelPoint = (u >= 0x05B0 && u <= 0x05C2) || (u >= 0x064B && u <= 0x0652);
            EXPECT_EQ(IsAlpha(byte, cp), iswalpha_l(u, utf8) != 0 && !vowelPoint);
            EXPECT_EQ(ToUpper(byte, cp), byteOf(towupper_l(u, utf8), cp, b));
            EXPECT_EQ(ToLower(byte, cp), byteOf(towlower_l(u, utf8), cp, b));
        }
    }
    freelocale(utf8);
}

TEST(CharClass, WordCharactersAreDigitsLatinAndRussianLettersOnly)
{
    for (int cp : {kCp866, kCp1251, kKoi8R}) {
        int count = 0;
        for (int b = 0; b <= 0xFF; ++b)
            count += IsWordChar(static_cast<unsigned char>(b), cp) ? 1 : 0;
        EXPECT_EQ(count, 10 + 52 + 66) << CodePageName(cp);
    }
    EXPECT_TRUE(IsWordChar(0xF0, kCp866) && IsWordChar(0xF1, kCp866));   // Ё ё
    EXPECT_TRUE(IsWordChar(0xA8, kCp1251) && IsWordChar(0xB8, kCp1251));  // Ё ё
    // Letters of other Cyrillic alphabets and the micro sign are letters but no word characters.
    for (unsigned char b : {0xA5 /* Ґ */, 0xB2 /* І */, 0x80 /* Ђ */, 0xB5 /* µ */}) {
        EXPECT_TRUE(IsAlpha(b, kCp1251)) << int(b);
        EXPECT_FALSE(IsWordChar(b, kCp1251)) << int(b);
    }
    EXPECT_FALSE(IsWordChar('_', kCp866));
    EXPECT_FALSE(IsWordChar(0xCD, kCp866));
}
