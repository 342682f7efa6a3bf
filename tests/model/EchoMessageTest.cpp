// The message in memory without a base: splitting a text into body, tail and kludges, the kludge
// list and its two renderings, the origin-line address and the MSGID serials.

#include "model/EchoMessage.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace {

using Kludges = std::vector<TKludge>;

struct SplitCase {
    const char* name;
    std::string text;
    std::string body;
    std::string tail;
    Kludges kludges;
};

class SplitText : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitText, SeparatesBodyTailAndKludges)
{
    const SplitCase& c = GetParam();
    TEchoMessage msg;
    msg.SplitText(c.text);
    EXPECT_EQ(msg.body, c.body);
    EXPECT_EQ(msg.tail, c.tail);
    EXPECT_EQ(msg.kludges, c.kludges);
    // What is saved is what was read, less the kludge lines taken out of the body.
    if (c.kludges.empty()) {
        EXPECT_EQ(msg.Text(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitText,
    testing::Values(
        SplitCase{"SeenByAndPathFormTheTail",
                  "Hello\r * Origin: here (2:5020/1)\rSEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r",
                  "Hello\r * Origin: here (2:5020/1)\r", "SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r",
                  {}},
        SplitCase{"KludgeLineInTheMiddleLeavesTheBody", "One\r\x01" "FOO: bar\rTwo\r", "One\rTwo\r",
                  "", {{"FOO", "bar"}}},
        SplitCase{"SeenByInsideTheBodyStaysThere", "a\rSEEN-BY: 1/1\rb\r", "a\rSEEN-BY: 1/1\rb\r",
                  "", {}},
        SplitCase{"TrailingCarriageReturnsStayWithTheTail", "a\r\x01PATH: 1/1\r\r\r", "a\r",
                  "\x01PATH: 1/1\r\r\r", {}},
        SplitCase{"BlankLineEndsTheTail", "a\r\x01Via x\r\rSEEN-BY: 1/1\r", "a\r\r",
                  "SEEN-BY: 1/1\r", {{"Via", "x"}}},
        SplitCase{"KludgeLinesAfterTheLastTextLineJoinTheTail",
                  "\x01" "A: 1\rtext\r\x01" "B 2\rSEEN-BY: 1/1\r", "text\r",
                  "\x01" "B 2\rSEEN-BY: 1/1\r", {{"A", "1"}}},
        // As in the packets of some gates: the body in CR, the SEEN-BY and PATH lines in CR LF.
        SplitCase{"MixedLineEndsInOneMessage",
                  "Hi\r * Origin: x (2:5055/182)\rSEEN-BY: 460/58 467/888\r\nSEEN-BY: 5020/1042\r\n\x01PATH: 5055/182\r\n",
                  "Hi\r * Origin: x (2:5055/182)\r",
                  "SEEN-BY: 460/58 467/888\r\nSEEN-BY: 5020/1042\r\n\x01PATH: 5055/182\r\n", {}},
        SplitCase{"LineFeedsOnly", "Hi\n * Origin: x (1:2/3)\nSEEN-BY: 1/1\nSEEN-BY: 1/2\n\x01PATH: 1/1\n",
                  "Hi\n * Origin: x (1:2/3)\n", "SEEN-BY: 1/1\nSEEN-BY: 1/2\n\x01PATH: 1/1\n", {}},
        SplitCase{"KludgeLineEndedByCrLfLeavesTheBodyWhole", "One\r\n\x01" "FOO: bar\r\nTwo\r\n", "One\r\nTwo\r\n",
                  "", {{"FOO", "bar"}}},
        SplitCase{"EmptyLineInLfBelowAKludgeLineStaysAnEmptyLine", "One\r\x01" "FOO: bar\n\nTwo\r",
                  "One\r\n\nTwo\r", "", {{"FOO", "bar"}}},
        SplitCase{"TextWithoutLineEnd", "just this", "just this", "", {}},
        SplitCase{"OnlyTail", "SEEN-BY: 1/1\r\x01PATH: 1/1\r", "", "SEEN-BY: 1/1\r\x01PATH: 1/1\r",
                  {}},
        SplitCase{"Empty", "", "", "", {}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(EchoMessage, KludgesFromTheTextComeBeforeThoseOfTheControlString)
{
    TEchoMessage msg;
    msg.SplitText("x\r\x01" "TEXT: 1\ry\r");
    msg.ParseControl("\x01MSGID: 2:5020/1 12345678\x01PID: Lorvanta");
    EXPECT_EQ(msg.kludges,
              (Kludges{{"TEXT", "1"}, {"MSGID", "2:5020/1 12345678"}, {"PID", "Lorvanta"}}));
    EXPECT_EQ(msg.body, "x\ry\r");
}

TEST(EchoMessage, ParseKludgeSplitsAtTheFirstColonOrBlank)
{
    const struct {
        const char* field;
        const char* name;
        const char* value;
    } cases[] = {
        {"MSGID: 2:5020/1 3c4d5e6f", "MSGID", "2:5020/1 3c4d5e6f"},
        {"INTL 2:5020/1 2:5030/2", "INTL", "2:5020/1 2:5030/2"},
        {"TZUTC:0300", "TZUTC", "0300"},
        {"FLAGS   DIR", "FLAGS", "DIR"},
        {"X B:C", "X", "B:C"},
        {"NOVALUE", "NOVALUE", ""},
        {"EMPTY:", "EMPTY", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(TEchoMessage::ParseKludge(c.field), TKludge(c.name, c.value));
    }
}

TEST(EchoMessage, KludgeLookupIsExactAndSetReplacesTheFirst)
{
    TEchoMessage msg;
    msg.ParseControl("\x01MSGID: a\x01MSGID: b\x01PIDX: c");
    EXPECT_EQ(msg.Kludge("MSGID"), "a");
    EXPECT_EQ(msg.Kludge("msgid"), "");
    EXPECT_EQ(msg.Kludge("PID"), "");
    msg.SetKludge("MSGID", "z");
    msg.SetKludge("PID", "p");
    EXPECT_EQ(msg.kludges, (Kludges{{"MSGID", "z"}, {"MSGID", "b"}, {"PIDX", "c"}, {"PID", "p"}}));
}

TEST(EchoMessage, ControlStringAndDisplayTextSeparateNamesAndValues)
{
    TEchoMessage msg;
    msg.kludges = {{"INTL", "1:1/1 2:5020/1"}, {"FMPT", "5"}, {"TOPT", "3"}, {"MSGID", "2:5020/1 1"},
                   {"FLAGS", "DIR IMM"}};
    EXPECT_EQ(msg.ControlString(),
              "\x01INTL 1:1/1 2:5020/1\x01" "FMPT 5\x01TOPT 3\x01MSGID: 2:5020/1 1\x01" "FLAGS DIR IMM");
    EXPECT_EQ(msg.KludgeText(),
              "\x01INTL: 1:1/1 2:5020/1\r\x01" "FMPT: 5\r\x01TOPT: 3\r\x01MSGID: 2:5020/1 1\r"
              "\x01" "FLAGS: DIR IMM\r");
    // Parsing the control string gives the same list back.
    TEchoMessage again;
    again.ParseControl(msg.ControlString());
    EXPECT_EQ(again.kludges, msg.kludges);
}

TEST(EchoMessage, CopyHasNoHandleAndNoNumber)
{
    TEchoMessage msg;
    msg.number = 7;
    msg.body = "b";
    msg.tail = "t";
    msg.kludges = {{"A", "1"}};
    msg.header.replyTo = 3;
    TEchoMessage copy(msg);
    EXPECT_EQ(copy.number, 0u);
    EXPECT_EQ(copy.handle, nullptr);
    EXPECT_EQ(copy.body, "b");
    EXPECT_EQ(copy.tail, "t");
    EXPECT_EQ(copy.kludges, msg.kludges);
    EXPECT_EQ(copy.header.replyTo, 3u);
}

struct OriginCase {
    const char* name;
    std::string body;
    TFidoAddr orig;
    std::string expected;
};

class UpdateOriginAddress : public testing::TestWithParam<OriginCase> {};

TEST_P(UpdateOriginAddress, RewritesTheAddressOfTheLastOriginLine)
{
    const OriginCase& c = GetParam();
    TEchoMessage msg;
    msg.body = c.body;
    msg.header.origAddr = c.orig;
    msg.UpdateOriginAddress();
    EXPECT_EQ(msg.body, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, UpdateOriginAddress,
    testing::Values(
        OriginCase{"PointAdded", "Hi\r--- x\r * Origin: Home (2:5020/1)\r", {2, 5020, 1, 7},
                   "Hi\r--- x\r * Origin: Home (2:5020/1.7)\r"},
        OriginCase{"PointZeroWritten", "Hi\r * Origin: Home (2:5020/1)", {2, 5020, 1, 0},
                   "Hi\r * Origin: Home (2:5020/1.0)"},
        OriginCase{"LastParenthesesOfTheLine", "Hi\r * Origin: My (best) BBS (1:1/1)\r",
                   {2, 5020, 9, 0}, "Hi\r * Origin: My (best) BBS (2:5020/9.0)\r"},
        OriginCase{"LastOriginLineOfTheBody",
                   "Hi\r * Origin: quoted (1:1/1)\rmore\r * Origin: mine (1:1/1)\r", {2, 1, 2, 3},
                   "Hi\r * Origin: quoted (1:1/1)\rmore\r * Origin: mine (2:1/2.3)\r"},
        OriginCase{"NoOriginLine", "Hi\rno origin (1:1/1)\r", {2, 1, 2, 3},
                   "Hi\rno origin (1:1/1)\r"},
        // A longer address must not take the line past 79 characters: the text gives way.
        OriginCase{"LongerAddressShortensTheText",
                   "Hi\r * Origin: " + std::string(50, 'o') + "  (2:5020/1)\rSEEN",
                   {2, 5020, 10000, 12345},
                   "Hi\r * Origin: " + std::string(46, 'o') + "  (2:5020/10000.12345)\rSEEN"},
        OriginCase{"AWordCutAwayTakesItsBlank",
                   "Hi\r * Origin: " + std::string(46, 'a') + " " + std::string(10, 'b') + " (1:1/1)",
                   {2, 5020, 10000, 12345}, "Hi\r * Origin: " + std::string(46, 'a') + " (2:5020/10000.12345)"},
        OriginCase{"SeventyNineStayWhole", "Hi\r * Origin: " + std::string(53, 'x') + " (2:5020/1)",
                   {2, 5020, 100, 0}, "Hi\r * Origin: " + std::string(53, 'x') + " (2:5020/100.0)"},
        OriginCase{"OriginAtTheVeryStartIsNotALine", " * Origin: x (1:1/1)\r", {2, 1, 2, 3},
                   " * Origin: x (1:1/1)\r"},
        OriginCase{"NoParentheses", "Hi\r * Origin: plain\r", {2, 1, 2, 3}, "Hi\r * Origin: plain\r"},
        OriginCase{"ParenthesesOfTheNextLineDoNotCount", "Hi\r * Origin: plain\r(1:1/1)",
                   {2, 1, 2, 3}, "Hi\r * Origin: plain\r(1:1/1)"}),
    [](const testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

TEST(MsgIdSerial, ConsecutiveSerialsDifferEvenWithinTenMilliseconds)
{
    std::set<std::string> seen;
    std::string previous;
    for (int i = 0; i < 5; ++i) {
        const std::string s = NewMsgIdSerial();
        ASSERT_EQ(s.size(), 8u);
        EXPECT_EQ(s.find_first_not_of("0123456789ABCDEF"), std::string::npos) << s;
        EXPECT_NE(s, previous);
        previous = s;
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST(MsgIdSerial, StateFileKeepsSerialsUniqueAcrossProcesses)
{
    // Six processes take 40 serials each from one state file, as fast as they can; none repeats,
    // and the file holds the largest.
    testsupport::TempDir dir;
    const std::string state = dir.File("lorvanta.msgid");
    constexpr int kProcesses = 6, kEach = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string out;
            for (int i = 0; i < kEach; ++i)
                out += NewMsgIdSerial(state) + "\n";
            testsupport::WriteFileBytes(dir.File("out" + std::to_string(p)), out);
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> seen;
    for (int p = 0; p < kProcesses; ++p) {
        const std::string out = testsupport::ReadFileBytes(dir.File("out" + std::to_string(p)));
        for (size_t pos = 0; pos + 9 <= out.size(); pos += 9)
            seen.insert(out.substr(pos, 8));
    }
    EXPECT_EQ(seen.size(), size_t(kProcesses * kEach));
    EXPECT_EQ(testsupport::ReadFileBytes(state), *seen.rbegin() + "\n");
}

TEST(MsgIdSerial, NextIsTheClockOrOneAboveTheLastWhicheverIsLarger)
{
    testsupport::TempDir dir;
    const std::string state = dir.File("lorvanta.msgid");
    const uint32_t now = uint32_t(std::time(nullptr));
    auto hex = [](uint64_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "%08llX", static_cast<unsigned long long>(v));
        return std::string(b);
    };
    // Seconds since 1970 until 2106: unique for years, not for 388 days.
    // This process's own count may run ahead of the clock by the serials the tests before this one
    // handed out (the binary run whole, not one test a process).
    const uint32_t fromClock = uint32_t(std::stoul(NewMsgIdSerial(state), nullptr, 16));
    EXPECT_GE(fromClock, now);
    EXPECT_LE(fromClock, now + 1000);

    struct Case {
        const char* name;
        std::string stored;
        bool fromTheClock;  // else one above the stored serial
    };
    const Case cases[] = {
        {"behind the clock", hex(uint64_t(now) - 100000) + "\n", true},
        {"at the last 32-bit value", "FFFFFFFF\n", true},
        {"damaged", "not a serial", true},
        {"empty", "", true},
        {"ahead of the clock", hex(uint64_t(now) + 100000) + "\n", false},  // last: it moves this process on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFileBytes(state, c.stored);
        const std::string s = NewMsgIdSerial(state);
        const uint64_t v = std::stoull(s, nullptr, 16);
        if (c.fromTheClock) {
            EXPECT_GE(v, now);
            EXPECT_LE(v, uint64_t(now) + 1000);  // this process's own count runs a little ahead
        } else {
            EXPECT_EQ(v, std::stoull(c.stored, nullptr, 16) + 1);
        }
        EXPECT_EQ(testsupport::ReadFileBytes(state), s + "\n");
    }
}

TEST(Tzutc, TheLocalClocksOffsetAtTheMoment)
{
    struct Case {
        const char* tz;
        std::time_t at;
        const char* expected;
    };
    // 15 January and 15 July 2026, 12:00 UTC.
    const std::time_t winter = 1768478400, summer = 1784116800;
    const Case cases[] = {
        {"UTC0", winter, "0000"},
        {"MSK-3", winter, "0300"},
        {"EST5EDT,M3.2.0,M11.1.0", winter, "-0500"},
        {"EST5EDT,M3.2.0,M11.1.0", summer, "-0400"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", summer, "0200"},
        {"IST-5:30", winter, "0530"},
        {"NST3:30NDT,M3.2.0,M11.1.0", winter, "-0330"},
    };
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        tzset();
        EXPECT_EQ(TzutcOf(c.at), c.expected);
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

struct StoredBodyCase {
    const char* name;
    std::string body;
    std::string stored;
};

TEST(StoredBody, LineEndsAreOneCrAndTypedControlLinesStayText)
{
    const StoredBodyCase cases[] = {
        {"CR LF and LF", "one\r\ntwo\nthree\r", "one\rtwo\rthree\r"},
        {"empty lines kept", "a\r\n\r\nb\n\nc", "a\r\rb\r\rc\r"},
        {"last line ended", "origin (2:5020/1)", "origin (2:5020/1)\r"},
        {"empty stays empty", "", ""},
        {"typed SEEN-BY", "x\rSEEN-BY: 5020/1 2\r", "x\rSEEN+BY: 5020/1 2\r"},
        {"typed SEEN-BY first", "SEEN-BY:5020/1", "SEEN+BY:5020/1\r"},
        {"typed kludge", "x\r\x01MSGID: 1:1/1 1\r", "x\r@MSGID: 1:1/1 1\r"},
        {"only at a line's start", "a SEEN-BY: b \x01c\r", "a SEEN-BY: b \x01c\r"},
        {"quoted SEEN-BY stays", " AB> SEEN-BY: 1\r", " AB> SEEN-BY: 1\r"},
        {"typed AREA: first", "AREA: RU.TEST is the place\r", " AREA: RU.TEST is the place\r"},
        {"typed AREA: after empty lines", "\r\nAREA:X\r", "\r AREA:X\r"},
        {"AREA: below text stays", "x\rAREA:X\r", "x\rAREA:X\r"},
        {"a NUL would cut the text", std::string("before\0after\r", 13), "beforeafter\r"},
        {"a NUL hides no SEEN-BY", std::string("x\rSEEN\0-BY: 1\r", 15), "x\rSEEN+BY: 1\r"},
        {"a NUL hides no AREA:", std::string("AR\0EA:X\r", 9), " AREA:X\r"},
        {"CR NUL LF is one line end", std::string("a\r\0\nb", 6), "a\rb\r"},
    };
    for (const StoredBodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoredBody(c.body), c.stored);
    }
    // A tail keeps its control lines; only its line ends change.
    EXPECT_EQ(StoredLineEnds("SEEN-BY: 5020/1\r\n\x01PATH: 5020/1\n"), "SEEN-BY: 5020/1\r\x01PATH: 5020/1\r");
}

TEST(MsgIdSerial, ValueIsTheFullAddressAndASerial)
{
    const std::string v = MsgIdValue({2, 5020, 1, 0});
    ASSERT_EQ(v.size(), std::string("2:5020/1.0 ").size() + 8);
    EXPECT_EQ(v.substr(0, 11), "2:5020/1.0 ");
}

}  // namespace

TEST(EchoMessage, DeclaredCharsetComesFromTheKludges)
{
    struct Case {
        const char* name;
        std::vector<TKludge> kludges;
        std::optional<int> set;
    };
    const Case cases[] = {
        {"none", {{"MSGID", "2:5020/1 12345678"}}, std::nullopt},
        {"CHRS", {{"CHRS", "KOI8-R 2"}}, 22},
        {"CHRS UTF-8", {{"CHRS", "UTF-8 4"}}, 26},
        {"CHARSET", {{"CHARSET", "LATIN-1"}}, 0},
        {"CODEPAGE", {{"CODEPAGE", "1251"}}, 14},
        {"CHRS before CODEPAGE", {{"CODEPAGE", "1251"}, {"CHRS", "CP866 2"}}, 25},
        {"IBMPC says which by CODEPAGE", {{"CHRS", "IBMPC 2"}, {"CODEPAGE", "1251"}}, 14},
        {"IBMPC alone", {{"CHRS", "IBMPC 2"}}, 25},
        {"unknown CHRS, then CHARSET", {{"CHRS", "CP437 2"}, {"CHARSET", "CP1252"}}, 15},
        {"unknown everywhere", {{"CHRS", "MAC 2"}, {"CODEPAGE", "437"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEchoMessage m;
        m.kludges = c.kludges;
        EXPECT_EQ(m.DeclaredCharset(), c.set);
        EXPECT_EQ(DeclaredCharsetOfControl(m.ControlString()), c.set);  // the lists' way
        EXPECT_EQ(m.ReadingCharset(true, 4), c.set.value_or(4));
        EXPECT_EQ(m.ReadingCharset(false, 4), 4);
    }
}
