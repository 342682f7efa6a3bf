// Recoding between code pages, the DOS <-> Windows conversions, the viewer's text, the editor's
// recoding and the EN replacement before saving.

#include <gtest/gtest.h>

#include "IconvReference.h"
#include "charset/CodePages.h"
#include "charset/Recode.h"

using namespace charset;

namespace {

// "Привет" in three code pages.
const std::string kPrivet866 = "\x8F\xE0\xA8\xA2\xA5\xE2";
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string kPrivetKoi = "\xF0\xD2\xC9\xD7\xC5\xD4";

// Every letter of the Russian alphabet, small and capital.
constexpr const char* kPangram =
    "Съешь же ещё этих мягких французских булок, да выпей чаю. "
    "СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК, ДА ВЫПЕЙ ЧАЮ.";

std::string Bytes(int from, int to)
{
    std::string s;
    for (int b = from; b <= to; ++b)
        s += static_cast<char>(b);
    return s;
}

}  // namespace

TEST(Recode, KoiAndCp866RussianTextRoundTrips)
{
    EXPECT_EQ(Recode(kPrivetKoi, kKoi8R, kCp866), kPrivet866);
    EXPECT_EQ(Recode(kPrivet866, kCp866, kKoi8R), kPrivetKoi);

    std::optional<std::string> koi = charsettest::Encode(kPangram, "KOI8-R");
    std::optional<std::string> dos = charsettest::Encode(kPangram, "IBM866");
    if (!koi || !dos)
        GTEST_SKIP() << "iconv has no KOI8-R or IBM866 conversion on this system";
    EXPECT_EQ(Recode(*koi, kKoi8R, kCp866), *dos);
    EXPECT_EQ(Recode(*dos, kCp866, kKoi8R), *koi);
}

TEST(Recode, Cp866ToLatin1TurnsCyrillicIntoQuestionMarksAndKeepsAscii)
{
    const std::string text = "Hi, " + kPrivet866 + " 2:5020/1!";
    EXPECT_EQ(Recode(text, kCp866, 0), "Hi, ?????? 2:5020/1!");

    // Every Cyrillic letter of CP866 (Ё, Є, Ї, Ў included); the degree sign exists in Latin-1.
    for (int b = 0x80; b <= 0xFF; ++b) {
        char32_t u = ByteToUnicode(static_cast<unsigned char>(b), kCp866);
        if (u >= 0x0400 && u <= 0x04FF) {
            EXPECT_EQ(Recode(std::string(1, static_cast<char>(b)), kCp866, 0), "?") << std::hex << b;
        }
    }
    EXPECT_EQ(Recode("\xF8", kCp866, 0), "\xB0");
}

TEST(Recode, BoxCharactersSurviveCp895ButNotCp1251)
{
    const std::string box = Bytes(0xB0, 0xDF);
    EXPECT_EQ(Recode(box, kCp866, kCp895), box);
    EXPECT_EQ(Recode(Recode(box, kCp866, kCp895), kCp895, kCp866), box);
    EXPECT_EQ(Recode(box, kCp866, kCp1251), std::string(box.size(), '?'));
}

TEST(Recode, UndefinedByteBecomesTheTargetsFirstUndefinedByte)
{
    struct Case {
        const char* name;
        int from;
        int to;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"CP1251 0x98 to CP1250, undefined from 0x81", 14, 13, "a\x98z", "a\x81z"},
        {"CP1252 0x81 to CP1251, undefined only at 0x98", 15, 14, "\x81", "\x98"},
        {"CP1251 0x98 to CP866, which has no undefined byte", 14, 25, "\x98", "?"},
        {"ISO-8859-7 (1987) 0xAA to ISO-8859-1, fully defined", 6, 0, "\xAA", "?"},
        {"ISO-8859-7 (1987) 0xA4 to ISO-8859-3, undefined from 0xA5", 6, 2, "\xA4", "\xA5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Recode(c.in, c.from, c.to), c.out) << c.name;
}

TEST(Recode, EqualCodePagesChangeNothing)
{
    const std::string all = Bytes(0x00, 0xFF);
    for (int cp = 0; cp < kCodePageCount; ++cp)
        EXPECT_EQ(Recode(all, cp, cp), all) << CodePageName(cp);
}

TEST(Recode, OutOfRangeNumbersRecodeAsCp866)
{
    EXPECT_EQ(Recode(kPrivet866, 99, kCp1251), kPrivet1251);
    EXPECT_EQ(Recode(kPrivet1251, kCp1251, -3), kPrivet866);
}

TEST(SystemConversion, DosAndWindowsCodePagesOfTheRussianAlphabet)
{
    EXPECT_EQ(OemToChar(kPrivet866), kPrivet1251);
    EXPECT_EQ(CharToOem(kPrivet1251), kPrivet866);

    EXPECT_EQ(OemToChar("\xFC"), "\xB9");  // numero sign
    EXPECT_EQ(CharToOem("\xB9"), "\xFC");
    EXPECT_EQ(CharToOem("\xAB\x88\xBB"), "???");  // guillemets and the euro sign are not in CP866
    EXPECT_EQ(OemToChar("\xC9\xCD\xBB"), "???");  // nor box drawing in CP1251

    std::optional<std::string> dos = charsettest::Encode(kPangram, "IBM866");
    std::optional<std::string> win = charsettest::Encode(kPangram, "CP1251");
    if (!dos || !win)
        GTEST_SKIP() << "iconv has no IBM866 or CP1251 conversion on this system";
    EXPECT_EQ(OemToChar(*dos), *win);
    EXPECT_EQ(CharToOem(*win), *dos);
}

TEST(ViewerText, ConvertsFromTheChosenCodePageIntoTheDisplayCodePage)
{
    struct Case {
        const char* name;
        bool useDos;
        int charset;
        std::string body;
        std::string shown;
    };
    const Case cases[] = {
        {"Windows display, CP1251 message kept", false, kCp1251, kPrivet1251 + "\r", kPrivet1251 + "\r"},
        {"Windows display, CP1251 bytes read as CP866", false, kCp866, kPrivet1251 + "\r",
         OemToChar(kPrivet1251) + "\r"},
        {"Windows display, CP866 message", false, kCp866, kPrivet866 + "\r", kPrivet1251 + "\r"},
        {"Windows display, KOI8-R message", false, kKoi8R, kPrivetKoi + "\r", kPrivet1251 + "\r"},
        {"DOS display, CP866 message with box drawing kept", true, kCp866, kPrivet866 + "\xC9\xCD\xBB\r",
         kPrivet866 + "\xC9\xCD\xBB\r"},
        {"DOS display, KOI8-R message", true, kKoi8R, kPrivetKoi + "\r", kPrivet866 + "\r"},
        {"DOS display, CP1251 message", true, kCp1251, kPrivet1251 + "\r", kPrivet866 + "\r"},
    };
    for (const Case& c : cases) {
        TViewerSource message;
        message.body = c.body;
        EXPECT_EQ(ViewerText(message, c.charset, c.useDos), c.shown) << c.name;
    }
    // "CP1251 bytes read as CP866" must show something other than the bytes themselves.
    EXPECT_NE(OemToChar(kPrivet1251), kPrivet1251);
}

TEST(ViewerText, KludgesAndHiddenLinesOnlyWhenAskedAndInOrder)
{
    const std::string kludges = "\x01PID: " + kPrivet866 + "\r";
    const std::string body = "Body " + kPrivet866 + "\r";
    const std::string tail = "SEEN-BY: 5020/1\r\x01PATH: 5020/1\r";
    TViewerSource message{kludges, body, tail};

    EXPECT_EQ(ViewerText(message, kCp866, true), body);
    message.showKludges = true;
    EXPECT_EQ(ViewerText(message, kCp866, true), kludges + body);
    message.showHidden = true;
    EXPECT_EQ(ViewerText(message, kCp866, true), kludges + body + tail);
    EXPECT_EQ(ViewerText(message, kCp866, false),
              "\x01PID: " + kPrivet1251 + "\rBody " + kPrivet1251 + "\r" + tail);
    message.showKludges = false;
    EXPECT_EQ(ViewerText(message, kCp866, false), "Body " + kPrivet1251 + "\r" + tail);
}

TEST(RecodeEditorText, JoinsWithCrLfAndRecodesIntoTheDisplayCodePage)
{
    const std::vector<std::string> dosLines = {kPrivet866, "", "\xC9\xCD\xBB ok"};
    const std::vector<std::string> winLines = {kPrivet1251, "", "\xAB\xBB ok"};
    struct Case {
        const char* name;
        const std::vector<std::string>* lines;
        int from;
        bool useDos;
        std::string text;
    };
    const Case cases[] = {
        {"CP866 lines, Windows display", &dosLines, kCp866, false, kPrivet1251 + "\r\n\r\n??? ok"},
        {"CP866 lines, DOS display", &dosLines, kCp866, true, kPrivet866 + "\r\n\r\n\xC9\xCD\xBB ok"},
        {"CP1251 lines, Windows display", &winLines, kCp1251, false, kPrivet1251 + "\r\n\r\n\xAB\xBB ok"},
        {"CP1251 lines, DOS display", &winLines, kCp1251, true, kPrivet866 + "\r\n\r\n?? ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecodeEditorText(*c.lines, c.from, c.useDos), c.text) << c.name;
    EXPECT_EQ(RecodeEditorText({}, kCp866, false), "");
}

TEST(ReplaceCyrillicEn, ReplacesOnlyTheCapitalEnOfTheTextsCodePage)
{
    struct Case {
        const char* name;
        bool useDos;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        // CP866: capital EN 0x8D goes, small en 0xAD and the box character 0xCD stay.
        {"CP866", true, "\x8D\xA5\x8D\xAD \xCD\xCD", "H\xA5H\xAD \xCD\xCD"},
        // CP1251: capital EN 0xCD goes, small en 0xED and 0x8D (another letter there) stay.
        {"CP1251", false, "\xCD\xE5\xCD\xED \x8D", "H\xE5H\xED \x8D"},
        {"ASCII only", true, "Hello\r\n", "Hello\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceCyrillicEn(c.in, c.useDos), c.out) << c.name;
}
