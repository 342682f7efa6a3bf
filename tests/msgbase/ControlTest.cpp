// Control strings, kludge lines, addresses and the three date forms.

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cstring>
#include <string>

#include "msgbase/Control.h"

using namespace std::string_literals;

namespace {

// ---- Kludge lines -> control string ----

struct KludgeCase {
    const char* name;
    std::string text;
    std::string ctrl;
    std::string rest;  // the text after the walk
};

void PrintTo(const KludgeCase& c, std::ostream* os) { *os << c.name; }

class KludgesToControlTest : public ::testing::TestWithParam<KludgeCase> {};

TEST_P(KludgesToControlTest, SplitsFieldsFromText)
{
    const KludgeCase& c = GetParam();
    size_t start = 12345;
    std::string ctrl = KludgesToControl(c.text, start);
    EXPECT_EQ(ctrl, c.ctrl);
    ASSERT_LE(start, c.text.size());
    EXPECT_EQ(c.text.substr(start), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Control, KludgesToControlTest,
    ::testing::Values(
        KludgeCase{"LeadingCrsThenTwoKludges", "\r\r\x01MSGID: 2:5020/1 1234abcd\r\x01PID: x\rHello",
                   "\x01MSGID: 2:5020/1 1234abcd\x01PID: x", "Hello"},
        KludgeCase{"AreaLineBecomesFirstField", "AREA:R50.SYSOP\r\x01MSGID: 1:2/3 ab\rHi\r",
                   "\x01" "AREA:R50.SYSOP\x01MSGID: 1:2/3 ab", "Hi\r"},
        // 0x8D is the CP866 capital EN: "Не могу", "На", "Но" start with it.
        KludgeCase{"CapitalEnStartsTheBody", "\x01MSGID: a\r\x8D\xA5 \xAC\xAE\xA3\xE3", "\x01MSGID: a",
                   "\x8D\xA5 \xAC\xAE\xA3\xE3"},
        KludgeCase{"CapitalEnInsideAKludgeValue", "\x01PID: \x8D\xA8\xA2\xA0 1.0\rHi", "\x01PID: \x8D\xA8\xA2\xA0 1.0",
                   "Hi"},
        KludgeCase{"CapitalEnStartsATextWithoutKludges", "\x8D\xA0\xE8\xA0\r", "", "\x8D\xA0\xE8\xA0\r"},
        KludgeCase{"EmptyFirstLineOfTheBodyStays", "\x01MSGID: a\r\rHello", "\x01MSGID: a", "\rHello"},
        KludgeCase{"EmptyLinesBetweenKludgesGoWithThem", "\x01MSGID: a\r\r\x01PID: b\r\n\r\nBody",
                   "\x01MSGID: a\x01PID: b", "\r\nBody"},
        KludgeCase{"LineFeedsAndCrLf", "\x01MSGID: a\r\n\x01PID: b\nBody", "\x01MSGID: a\x01PID: b",
                   "Body"},
        KludgeCase{"KludgeWithoutLineEndAtEndOfText", "\x01PID: x", "\x01PID: x", ""},
        KludgeCase{"NulEndsTheField", "\x01PID: x\0tail"s, "\x01PID: x", "\0tail"s},
        KludgeCase{"NoKludgesTheLeadingEmptyLineStays", "\r\nHello", "", "\r\nHello"},
        KludgeCase{"AreaWithoutColonIsText", "AREAFIX help\r", "", "AREAFIX help\r"},
        KludgeCase{"KludgeAfterTextIsNotTaken", "Hi\r\x01Via x\r", "", "Hi\r\x01Via x\r"},
        KludgeCase{"EmptyText", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Control string -> kludge lines ----

TEST(Control, ControlToKludgesWritesAreaWithoutSoh)
{
    EXPECT_EQ(ControlToKludges("\x01" "AREA:R50.SYSOP\x01MSGID: 1:2/3 ab"),
              "AREA:R50.SYSOP\r\x01MSGID: 1:2/3 ab\r");
    EXPECT_EQ(ControlToKludges(""), "");
    // A ^A at the very end is no field.
    EXPECT_EQ(ControlToKludges("\x01PID: x\x01"), "\x01PID: x\r");
    // Round trip through the reader.
    size_t start = 0;
    std::string ctrl = "\x01" "AREA:X\x01MSGID: 2:5020/1 1\x01PID: y";
    EXPECT_EQ(KludgesToControl(ControlToKludges(ctrl) + "Text", start), ctrl);
}

// ---- Field look-up ----

TEST(Control, FindControlFieldOnlyAfterSoh)
{
    const std::string ctrl = "\x01MSGID: 1:2/3 abcd\x01PID: x";
    EXPECT_EQ(FindControlField(ctrl, "PID").value_or("<none>"), "PID: x");
    EXPECT_EQ(FindControlField(ctrl, "MSGID").value_or("<none>"), "MSGID: 1:2/3 abcd");
    EXPECT_FALSE(FindControlField(ctrl, "REPLY").has_value());
    // "ID" occurs inside MSGID and PID but never right after a ^A.
    EXPECT_FALSE(FindControlField(ctrl, "ID").has_value());
    // A later real field is found after skipped matches.
    EXPECT_EQ(FindControlField("\x01PIDX: 1\x01X: PID\x01PID: z", "PID: ").value_or("<none>"),
              "PID: z");
    // A CR ends the value; so does the next ^A when a CR comes only later.
    EXPECT_EQ(FindControlField("\x01TZUTC: 0300\rjunk", "TZUTC").value_or("<none>"), "TZUTC: 0300");
    EXPECT_EQ(FindControlField("\x01MSGID: a\x01PID: b\r", "MSGID").value_or("<none>"), "MSGID: a");
}

// ---- Addresses ----

struct AddrCase {
    const char* name;
    const char* text;
    TFidoAddr before;
    TFidoAddr after;
};

void PrintTo(const AddrCase& c, std::ostream* os) { *os << c.name; }

class ParseAddressTest : public ::testing::TestWithParam<AddrCase> {};

TEST_P(ParseAddressTest, KeepsPartsTheTextLacks)
{
    const AddrCase& c = GetParam();
    TFidoAddr a = c.before;
    ParseAddress(c.text, a);
    EXPECT_EQ(FormatAddress(a), FormatAddress(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Control, ParseAddressTest,
    ::testing::Values(AddrCase{"Full", "2:5020/100.3", {9, 9, 9, 9}, {2, 5020, 100, 3}},
                      AddrCase{"NetNode", "5020/100", {2, 1, 1, 7}, {2, 5020, 100, 7}},
                      AddrCase{"NodeOnly", "42", {2, 5020, 1, 0}, {2, 5020, 42, 0}},
                      AddrCase{"PointOnly", ".5", {2, 5020, 1, 0}, {2, 5020, 1, 5}},
                      AddrCase{"EmptyPoint", "1:2/3.", {9, 9, 9, 9}, {1, 2, 3, 0}},
                      AddrCase{"LeadingBlanks", " 2: 5020/ 7", {0, 0, 0, 0}, {2, 5020, 7, 0}},
                      AddrCase{"TruncatedTo16Bits", "70000:1/1", {0, 0, 0, 0}, {4464, 1, 1, 0}},
                      AddrCase{"FiveDigitsTruncatedTo16Bits", "1:99999/1.65536", {0, 0, 0, 0}, {1, 34463, 1, 0}},
                      AddrCase{"SixDigitPart", "1:123456/1", {0, 0, 0, 0}, {1, 57920, 1, 0}},
                      AddrCase{"NoPointKeepsThePoint", "2:5020/100", {9, 9, 9, 9}, {2, 5020, 100, 9}},
                      AddrCase{"TextAfterPoint", "2:5020/100.3 junk", {9, 9, 9, 9}, {2, 5020, 100, 3}},
                      AddrCase{"TextAfterNode", "2:5020/100x", {9, 9, 9, 9}, {2, 5020, 100, 9}},
                      AddrCase{"NoNet", "2:/100", {9, 9, 9, 9}, {2, 0, 100, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Control, FormatAddressAlwaysWritesPoint)
{
    EXPECT_EQ(FormatAddress({2, 5020, 1, 0}), "2:5020/1.0");
}

TEST(Control, IntlReplacesAddressesOnlyWhenNetsAndNodesAgree)
{
    MbHeader h;
    h.destAddr = {2, 5020, 100, 0};
    h.origAddr = {2, 1, 1, 0};
    AddressesFromControl("\x01INTL 2:5020/100 1:1/1\x01MSGID: x", h);
    EXPECT_EQ(h.destAddr, (TFidoAddr{2, 5020, 100, 0}));
    EXPECT_EQ(h.origAddr, (TFidoAddr{1, 1, 1, 0}));

    MbHeader other;
    other.destAddr = {2, 5020, 101, 0};
    other.origAddr = {2, 1, 1, 0};
    AddressesFromControl("\x01INTL 3:5020/100 1:1/1", other);
    EXPECT_EQ(other.destAddr, (TFidoAddr{2, 5020, 101, 0}));
    EXPECT_EQ(other.origAddr, (TFidoAddr{2, 1, 1, 0}));

    // Points come from FMPT and TOPT; a bare INTL without addresses changes nothing.
    MbHeader p;
    p.destAddr = {2, 5020, 1, 0};
    p.origAddr = {2, 5020, 2, 0};
    AddressesFromControl("\x01INTL\x01" "FMPT 3\x01TOPT 12", p);
    EXPECT_EQ(p.origAddr, (TFidoAddr{2, 5020, 2, 3}));
    EXPECT_EQ(p.destAddr, (TFidoAddr{2, 5020, 1, 12}));
}

// ---- Dates ----

std::tm At(int year, int mon, int day, int h = 12, int m = 0, int s = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return tm;
}

struct DateCase {
    const char* name;
    std::string text;  // up to 20 bytes, not necessarily NUL-ended
    int nowYear;
    int year, month, day, hours, minutes, seconds;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class DateTextTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTextTest, ParsesIntoStamp)
{
    const DateCase& c = GetParam();
    char field[20];
    std::memset(field, 0, sizeof field);
    std::memcpy(field, c.text.data(), std::min<size_t>(c.text.size(), 20));
    char before[20];
    std::memcpy(before, field, 20);
    DosStamp s{0x1234, 0x5678};
    DateTextToStampAt(field, s, At(c.nowYear, 6, 1));
    EXPECT_EQ(s.YearField() + 1980, c.year);
    EXPECT_EQ(s.Month(), c.month);
    EXPECT_EQ(s.Day(), c.day);
    EXPECT_EQ(s.Hours(), c.hours);
    EXPECT_EQ(s.Minutes(), c.minutes);
    EXPECT_EQ(s.SecondsField() * 2, c.seconds);
    EXPECT_EQ(std::memcmp(before, field, 20), 0) << "a non-empty text is left as it is";
}

INSTANTIATE_TEST_SUITE_P(
    Control, DateTextTest,
    ::testing::Values(
        DateCase{"Fts0001", "05 Feb 02  13:04:08", 2002, 2002, 2, 5, 13, 4, 8},
        DateCase{"Seadog", "Tue 5 Feb 02 13:04", 2002, 2002, 2, 5, 13, 4, 0},
        DateCase{"Slashes", "02/05/02 13:04:08", 2002, 2002, 2, 5, 13, 4, 8},
        DateCase{"NoSeconds", "5 Feb 2002 13:04", 2002, 2002, 2, 5, 13, 4, 0},
        DateCase{"MonthIgnoresCase", "5 fEB 02 13:04:08", 2002, 2002, 2, 5, 13, 4, 8},
        DateCase{"UnknownMonthIsJanuary", "5 Xyz 02 13:04:08", 2002, 2002, 1, 5, 13, 4, 8},
        DateCase{"Year99In2002", "01 Mar 99  00:00:00", 2002, 1999, 3, 1, 0, 0, 0},
        DateCase{"Year2051In2002", "01 Mar 2051 00:00:00", 2002, 2051, 3, 1, 0, 0, 0},
        // The window follows the clock given, so these stay right in any year.
        DateCase{"FortyNineAheadStaysAhead", "01 Jan 78  00:00:00", 2029, 2078, 1, 1, 0, 0, 0},
        DateCase{"FiftyBackMovesAhead", "01 Jan 79  00:00:00", 2029, 2079, 1, 1, 0, 0, 0},
        DateCase{"FortyNineBackStaysBack", "01 Jan 80  00:00:00", 2029, 1980, 1, 1, 0, 0, 0},
        DateCase{"FourDigitFarFuture", "01 Jan 2126 00:00:00", 2026, 2026, 1, 1, 0, 0, 0},
        DateCase{"FieldWithoutNul", "05 Feb 02  13:04:08X", 2002, 2002, 2, 5, 13, 4, 8},
        DateCase{"GarbageGives1980", "garbage", 2002, 1980, 1, 1, 0, 0, 0},
        DateCase{"DateOnlyGives1980", "05 Feb 02", 2002, 1980, 1, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Control, EmptyDateTextIsWrittenFromStamp)
{
    char field[20] = {};
    DosStamp s = DosStampFromTm(At(2002, 2, 5, 13, 4, 8));
    DateTextToStampAt(field, s, At(2030, 1, 1));
    EXPECT_STREQ(field, "05 Feb 02  13:04:08");

    // A month outside 1..12 is made January in the stamp first.
    char bad[20] = {};
    DosStamp m{uint16_t((22 << 9) | (13 << 5) | 5), 0};
    DateTextToStampAt(bad, m, At(2030, 1, 1));
    EXPECT_EQ(m.Month(), 1);
    EXPECT_STREQ(bad, "05 Jan 02  00:00:00");

    // No text and no date: the text is the present moment, the stamp 1 January 1980.
    char none[20];
    std::memset(none, 0, sizeof none);
    DosStamp z{0x0010, 0x1111};
    DateTextToStampAt(none, z, At(2031, 12, 24, 7, 8, 9));
    EXPECT_STREQ(none, "24 Dec 31  07:08:09");
    EXPECT_EQ(z, (DosStamp{0x0021, 0}));
}

TEST(Control, StampToText)
{
    EXPECT_EQ(DosStampToText(DosStampFromTm(At(2002, 2, 5, 13, 4, 8))), "05 Feb 02  13:04:08");
    EXPECT_EQ(DosStampToText(DosStamp{511, 0x1234}), "");
    EXPECT_EQ(DosStampToText(DosStamp{uint16_t((40 << 9) | 5), 0}), "05 Jan 20  00:00:00");
    EXPECT_STREQ(MonthAbbreviation(12), "Dec");
    EXPECT_STREQ(MonthAbbreviation(0), "Jan");
    EXPECT_STREQ(MonthAbbreviation(13), "Jan");
    // Every date word against the printf form, with times that fill every field to its top.
    for (uint32_t date = 512; date <= 0xFFFF; ++date) {
        for (uint16_t time : {uint16_t(0), uint16_t(0xFFFF), uint16_t(0x6B5D)}) {
            DosStamp st{uint16_t(date), time};
            char want[40];
            std::snprintf(want, sizeof want, "%02d %s %02d  %02d:%02d:%02d", st.Day(),
                          MonthAbbreviation(st.Month()), (st.YearField() + 80) % 100, st.Hours(),
                          st.Minutes(), st.SecondsField() * 2);
            ASSERT_EQ(DosStampToText(st), want) << date << " " << time;
        }
    }
}

TEST(Control, StampAndBrokenDownTime)
{
    DosStamp s = DosStampFromTm(At(2002, 2, 5, 13, 4, 9));
    EXPECT_EQ(s.YearField(), 22);
    EXPECT_EQ(s.SecondsField(), 4);  // two-second resolution
    std::tm tm = TmFromDosStamp(s);
    EXPECT_EQ(tm.tm_year, 102);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_mday, 5);
    EXPECT_EQ(tm.tm_hour, 13);
    EXPECT_EQ(tm.tm_min, 4);
    EXPECT_EQ(tm.tm_sec, 8);

    std::tm epoch = TmFromDosStamp(DosStamp{0, 0});
    EXPECT_EQ(epoch.tm_year, 70);
    EXPECT_EQ(epoch.tm_mon, 0);
    EXPECT_EQ(epoch.tm_mday, 1);

    // Years wrap at 128 (2108 is year field 0 again).
    EXPECT_EQ(DosStampFromTm(At(2107, 1, 1)).YearField(), 127);
    EXPECT_EQ(DosStampFromTm(At(2108, 1, 1)).YearField(), 0);
}

TEST(Control, CopyFieldPadsAndEnds)
{
    char f[8];
    std::memset(f, 'x', sizeof f);
    CopyField(f, sizeof f, "abc");
    EXPECT_EQ(std::string(f, 8), "abc\0\0\0\0\0"s);
    CopyField(f, sizeof f, "abcdefghijk");
    EXPECT_EQ(std::string(f, 8), "abcdefg\0"s);
}

}  // namespace
