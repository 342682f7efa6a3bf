// Bytes of a code page to and from Unicode (UTF-8 and UTF-32), as the windows and the command-line
// tool use them.

#include <gtest/gtest.h>

#include "charset/CodePages.h"

using namespace charset;

namespace {

const std::string kPrivet866 = "\x8F\xE0\xA8\xA2\xA5\xE2";
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";

}  // namespace

TEST(Unicode, RussianTextToAndFromUtf8)
{
    EXPECT_EQ(ToUtf8(kPrivet866 + ", 2:5020/1", kCp866), "Привет, 2:5020/1");
    EXPECT_EQ(ToUtf8(kPrivet1251, kCp1251), "Привет");
    EXPECT_EQ(FromUtf8("Привет", kCp1251), kPrivet1251);
    EXPECT_EQ(FromUtf8("Привет", kCp866), kPrivet866);
    EXPECT_EQ(FromUtf8("Ёё№", kCp866), "\xF0\xF1\xFC");
    EXPECT_EQ(FromUtf8("Ёё№", kCp1251), "\xA8\xB8\xB9");
    EXPECT_EQ(ToUtf8("\xC9\xCD\xBB", kCp866), "╔═╗");
}

TEST(Unicode, CharactersWithoutAByteBecomeQuestionMarks)
{
    EXPECT_EQ(FromUtf8("€ 5", kCp866), "? 5");
    EXPECT_EQ(FromUtf8("€ 5", 15), "\x80 5");
    EXPECT_EQ(FromUtf8("╔═╗", kCp1251), "???");
    EXPECT_EQ(FromUtf8("日本", kCp1251), "??");
    EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80", kCp866), "?");  // outside the BMP
    EXPECT_EQ(FromUnicode(U"a\u00A0\u20AC\U0001F600", 15), "a\xA0\x80?");
    // U+FFFD is never written as one of the undefined bytes.
    EXPECT_EQ(FromUtf8("\xEF\xBF\xBD", kCp1251), "?");
    EXPECT_EQ(UnicodeToByte(0xFFFD, kCp1251), std::nullopt);
}

TEST(Unicode, MalformedUtf8BecomesOneQuestionMarkPerByte)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"truncated at the end", "A\xD0", "A?"},
        {"truncated before ASCII", "\xE2\x82" "B", "??B"},
        {"stray continuation byte", "\x80z", "?z"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"overlong three bytes", "\xE0\x80\xAF", "???"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"invalid lead byte", "\xFF\xFE", "??"},
        {"good sequence after a bad one", "\xD0\xD0\x9F", "?\x8F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUtf8(c.in, kCp866), c.out) << c.name;
}

TEST(Unicode, EveryDefinedByteRoundTripsAndUndefinedOnesShowAsReplacement)
{
    for (int cp = 0; cp < kCodePageCount; ++cp) {
        for (int b = 0; b <= 0xFF; ++b) {
            const std::string byte(1, static_cast<char>(b));
            char32_t u = ByteToUnicode(static_cast<unsigned char>(b), cp);
            if (u == 0xFFFD) {
                EXPECT_EQ(ToUtf8(byte, cp), "\xEF\xBF\xBD");
                EXPECT_EQ(FromUtf8(ToUtf8(byte, cp), cp), "?");
            } else {
                EXPECT_EQ(FromUtf8(ToUtf8(byte, cp), cp), byte) << CodePageName(cp) << " " << b;
                EXPECT_EQ(FromUnicode(ToUnicode(byte, cp), cp), byte) << CodePageName(cp) << " " << b;
            }
        }
    }
}
