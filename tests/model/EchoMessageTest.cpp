// The message in memory without a base: splitting a text into body, tail and kludges, the kludge
// list and its two renderings, the origin-line address and the MSGID serials.

#include "model/EchoMessage.h"

#include <gtest/gtest.h>

#include <set>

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

TEST(MsgIdSerial, ValueIsTheFullAddressAndASerial)
{
    const std::string v = MsgIdValue({2, 5020, 1, 0});
    ASSERT_EQ(v.size(), std::string("2:5020/1.0 ").size() + 8);
    EXPECT_EQ(v.substr(0, 11), "2:5020/1.0 ");
}

}  // namespace
