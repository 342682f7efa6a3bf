// The template engine: the scanner, the message and tearline macros, the commands, dates and
// names, the sender address by destination, and the application of a template to a message.

#include <gtest/gtest.h>

#include "charset/CodePages.h"
#include "compose/TemplateEngine.h"
#include "compose/Version.h"
#include "ComposeTestSupport.h"
#include "FakeMediaPlayer.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"

using composetest::kOwn;
using composetest::MakeEnv;
using composetest::MakeMsgArea;
using testsupport::TempDir;

namespace {

std::string Cp866(const char* utf8) { return charset::FromUtf8(utf8, charset::kCp866); }
std::string Cp1251(const char* utf8) { return charset::FromUtf8(utf8, charset::kCp1251); }

void SetNames(TEchoMessage& m, const char* from, const char* to, const char* subject)
{
    CopyField(m.header.fromName, sizeof m.header.fromName, from);
    CopyField(m.header.toName, sizeof m.header.toName, to);
    CopyField(m.header.subject, sizeof m.header.subject, subject);
}

DosStamp Stamp(int year, int month, int day, int hours, int minutes)
{
    return DosStamp{uint16_t(((year - 1980) << 9) | (month << 5) | day), uint16_t((hours << 11) | (minutes << 5))};
}

// An evaluator that shows each macro it is given in angle brackets and records the calls.
struct Recorder {
    std::vector<std::string> calls;
    TMacroEvaluator Evaluator()
    {
        return [this](const std::string& macro) {
            calls.push_back(macro);
            return "<" + macro + ">";
        };
    }
};

}  // namespace

TEST(ExpandTemplate, WalksAtSignsLineEndsAndUnterminatedMacros)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expanded;
    } cases[] = {
        {"plain text", "no macros\r\n", "no macros\r\n"},
        {"empty text", "", ""},
        {"doubled at-sign outside a macro", "a@@b", "a@b"},
        {"only a doubled at-sign", "@@", "@"},
        {"lone at-sign at the end of the text stays", "mail me@", "mail me@"},
        {"the text is one at-sign", "@", "@"},
        {"closed macro", "x@m@y", "x<m>y"},
        {"doubled at-sign before a macro", "@@@m@", "@<m>"},
        {"macro closed by CR LF swallows it", "@noorigin\r\nnext", "<noorigin>next"},
        {"macro closed by LF", "@m\nrest", "<m>rest"},
        {"macro closed by a lone CR takes only the CR", "@m\r\rrest", "<m>\rrest"},
        {"macro closed by LF leaves a following CR", "@m\n\rrest", "<m>\rrest"},
        {"lone at-sign at a line end is an empty macro", "line@\r\nnext", "line<>next"},
        {"unterminated macro at the end is dropped", "tail @unterminated", "tail "},
        {"macro ending in a doubled at-sign at the end is dropped", "x@m@@", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        EXPECT_EQ(ExpandTemplate(c.text, rec.Evaluator()), c.expanded);
    }
}

TEST(ExpandTemplate, MacroWithAnAtSignIsExpandedBeforeItIsEvaluated)
{
    Recorder rec;
    EXPECT_EQ(ExpandTemplate("[@set s=Re: @@orig@@@]", rec.Evaluator()), "[<set s=Re: <orig>>]");
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"orig", "set s=Re: <orig>"}));

    // A doubled at-sign right after a macro's name belongs to that macro: "@a@@b@" is the one
    // macro "a@b", whose inner expansion gives "a" and drops the unterminated "b".
    rec.calls.clear();
    EXPECT_EQ(ExpandTemplate("@a@@b@", rec.Evaluator()), "<a>");
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"a"}));
}

class MessageMacros : public testing::Test {
protected:
    void SetUp() override
    {
        composetest::StartMessageBases();
        m_netmail = MakeMsgArea(m_dir, "net", TEchoArea::kNetmail, "NETMAIL", "Netmail");
        m_echo = MakeMsgArea(m_dir, "echo", TEchoArea::kEchomail, "SU.TEST",
                             Cp1251("Тестовая эха"));
        ASSERT_NE(m_netmail->Base(), nullptr);
        ASSERT_NE(m_echo->Base(), nullptr);

        m_msg.area = m_netmail.get();
        SetNames(m_msg, "Ivan Petrov", "Sergey Ivanovich Sidorov", "Hello");
        m_msg.header.origAddr = {2, 5020, 1, 7};
        m_msg.header.destAddr = {2, 5030, 2, 0};
        m_msg.header.written = Stamp(2024, 3, 5, 9, 7);

        m_src.area = m_echo.get();
        SetNames(m_src, "Anna Smirnova", "All", "Original subject");
        m_src.header.origAddr = {2, 5030, 3, 1};
        m_src.header.destAddr = {1, 1, 1, 0};
        m_src.header.written = Stamp(1999, 12, 31, 23, 59);
        m_src.body = "First line\rSecond line\r--- Tear\r * Origin: There (2:5030/3.1)\r";

        m_strings.Parse("MS_MAR=mar\nMS_DEC=dec\n");
        m_env = MakeEnv();
        m_env.strings = &m_strings;
    }

    std::string Eval(const std::string& macro, const TEchoMessage* source)
    {
        TMacroContext ctx(m_env, m_msg, source);
        return MessageMacro(macro, ctx);
    }

    TempDir m_dir;
    std::unique_ptr<TEchoArea> m_netmail;
    std::unique_ptr<TEchoArea> m_echo;
    TEchoMessage m_msg;
    TEchoMessage m_src;
    TMessageStrings m_strings;
    TComposeEnv m_env;
};

TEST_F(MessageMacros, EveryNameOfTheTable)
{
    struct Case {
        const char* macro;
        std::string result;
    } cases[] = {
        {"at", "@"},
        {"toname", "Sergey Ivanovich Sidorov"},
        {"toname1", "Sergey"},
        {"toname2", "Ivanovich Sidorov"},
        {"fromname", "Ivan Petrov"},
        {"fromname1", "Ivan"},
        {"fromname2", "Petrov"},
        {"fromaddr", "2:5020/1.7"},
        {"toaddr", "2:5030/2.0"},
        {"subj", "Hello"},
        {"date", "05 mar 2024"},
        {"time", "09:07"},
        {"area", "NETMAIL"},
        {"areadescr", "Netmail"},
        {"origfromname", "Anna Smirnova"},
        {"origfromname1", "Anna"},
        {"origfromname2", "Smirnova"},
        {"origfromaddr", "2:5030/3.1"},
        {"origtoname", "All"},
        {"origtoname1", "All"},
        {"origtoname2", ""},
        {"origtoaddr", ""},  // the source lies in an echomail area
        {"origsubj", "Original subject"},
        {"qbody", " AS> First line\r AS> Second line\r"},
        {"body", "First line\rSecond line\r"},
        {"origdate", "31 dec 1999"},
        {"origtime", "23:59"},
        {"origarea", "SU.TEST"},
        {"origareadescr", Cp1251("Тестовая эха")},
        {"noorigin", ""},
        {"unknown", ""},
        {"ToName", ""},    // names are compared exactly
        {"toname ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        EXPECT_EQ(Eval(c.macro, &m_src), c.result);
    }
}

TEST_F(MessageMacros, SourceMacrosAreEmptyWithoutASource)
{
    for (const char* macro : {"origfromname", "origfromaddr", "origtoaddr", "origsubj", "qbody", "body",
                              "origdate", "origtime", "origarea", "origareadescr"}) {
        SCOPED_TRACE(macro);
        EXPECT_EQ(Eval(macro, nullptr), "");
    }
    EXPECT_EQ(Eval("fromname", nullptr), "Ivan Petrov");
}

TEST_F(MessageMacros, DestinationAddressOnlyInNetmail)
{
    m_msg.area = m_echo.get();
    EXPECT_EQ(Eval("toaddr", nullptr), "");
    m_msg.area = nullptr;
    EXPECT_EQ(Eval("toaddr", nullptr), "");
    EXPECT_EQ(Eval("area", nullptr), "");

    m_src.area = m_netmail.get();
    EXPECT_EQ(Eval("origtoaddr", &m_src), "1:1/1.0");
    m_src.area = nullptr;
    EXPECT_EQ(Eval("origtoaddr", &m_src), "");
}

TEST_F(MessageMacros, DescriptionsAndDatesGoToTheDosCodePageWithUseDos)
{
    m_strings.Parse(Cp1251("MS_MAR=мар\nMS_DEC=дек\n"));
    m_msg.area = m_echo.get();
    m_env.useDos = false;
    EXPECT_EQ(Eval("areadescr", &m_src), Cp1251("Тестовая эха"));
    EXPECT_EQ(Eval("date", &m_src), Cp1251("05 мар 2024"));
    m_env.useDos = true;
    EXPECT_EQ(Eval("areadescr", &m_src), Cp866("Тестовая эха"));
    EXPECT_EQ(Eval("origareadescr", &m_src), Cp866("Тестовая эха"));
    EXPECT_EQ(Eval("date", &m_src), Cp866("05 мар 2024"));
}

TEST_F(MessageMacros, SignatureSwitchesAndRandomSetTheirFlags)
{
    TMacroContext ctx(m_env, m_msg, nullptr);
    EXPECT_EQ(ExpandTemplate("a@noorigin@b@notearline\r\n", ctx), "ab");
    EXPECT_EQ(ctx.flags, TF_NO_ORIGIN | TF_NO_TEARLINE);
    EXPECT_EQ(ExpandTemplate("@notagline\r\n@random@", ctx), "... Tag");
    EXPECT_EQ(ctx.flags, TF_NO_ORIGIN | TF_NO_TEARLINE | TF_NO_TAGLINE | TF_TAGLINE_PLACED);
}

TEST_F(MessageMacros, SetCommandChangesTheHeader)
{
    TMacroContext ctx(m_env, m_msg, &m_src);
    EXPECT_EQ(ExpandTemplate("@set subj=Re: @@origsubj@@@", ctx), "");
    EXPECT_STREQ(m_msg.header.subject, "Re: Original subject");

    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* subject;
        TFidoAddr orig;
        TFidoAddr dest;
    } cases[] = {
        {"@set toaddr=1:2/3@", "Ivan Petrov", "Sergey Ivanovich Sidorov", "Hello", {2, 5020, 1, 7}, {1, 2, 3, 0}},
        {"@set fromaddr=3:4/5.6@", "Ivan Petrov", "Sergey Ivanovich Sidorov", "Hello", {3, 4, 5, 6}, {2, 5030, 2, 0}},
        {"@set toname=Moderator@", "Ivan Petrov", "Moderator", "Hello", {2, 5020, 1, 7}, {2, 5030, 2, 0}},
        {"@set fromname=A B=C@", "A B=C", "Sergey Ivanovich Sidorov", "Hello", {2, 5020, 1, 7}, {2, 5030, 2, 0}},
        {"@set fromname=1234567890123456789012345678901234567890@", "12345678901234567890123456789012345",
         "Sergey Ivanovich Sidorov", "Hello", {2, 5020, 1, 7}, {2, 5030, 2, 0}},
        {"@set subj=@", "Ivan Petrov", "Sergey Ivanovich Sidorov", "", {2, 5020, 1, 7}, {2, 5030, 2, 0}},
        {"@set subj Hello@", "Ivan Petrov", "Sergey Ivanovich Sidorov", "Hello", {2, 5020, 1, 7}, {2, 5030, 2, 0}},
        {"@set subj =x@", "Ivan Petrov", "Sergey Ivanovich Sidorov", "Hello", {2, 5020, 1, 7}, {2, 5030, 2, 0}},
        {"@set area=x@", "Ivan Petrov", "Sergey Ivanovich Sidorov", "Hello", {2, 5020, 1, 7}, {2, 5030, 2, 0}},
        {"@setsubj=x@", "Ivan Petrov", "Sergey Ivanovich Sidorov", "Hello", {2, 5020, 1, 7}, {2, 5030, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetNames(m_msg, "Ivan Petrov", "Sergey Ivanovich Sidorov", "Hello");
        m_msg.header.origAddr = {2, 5020, 1, 7};
        m_msg.header.destAddr = {2, 5030, 2, 0};
        EXPECT_EQ(ExpandTemplate(c.text, ctx), "");
        EXPECT_STREQ(m_msg.header.fromName, c.from);
        EXPECT_STREQ(m_msg.header.toName, c.to);
        EXPECT_STREQ(m_msg.header.subject, c.subject);
        EXPECT_EQ(m_msg.header.origAddr, c.orig);
        EXPECT_EQ(m_msg.header.destAddr, c.dest);
    }

    const std::string longSubject(100, 's');
    ExpandTemplate("@set subj=" + longSubject + "@", ctx);
    EXPECT_EQ(std::string(m_msg.header.subject), std::string(71, 's'));
}

TEST_F(MessageMacros, KludgeCommandAppendsAPair)
{
    m_msg.kludges = {{"MSGID", "2:5020/1 12345678"}};
    TMacroContext ctx(m_env, m_msg, &m_src);
    EXPECT_EQ(ExpandTemplate("a@kludge NAME=value@b\r\n@kludge X-FROM=@@origfromname@@\r\n"
                             "@kludge NAME=a=b\r\n@kludge NOVALUE\r\n@kludge MSGID=other@",
                             ctx),
              "ab\r\n");
    EXPECT_EQ(m_msg.kludges, (std::vector<TKludge>{{"MSGID", "2:5020/1 12345678"},
                                                   {"NAME", "value"},
                                                   {"X-FROM", "Anna Smirnova"},
                                                   {"NAME", "a=b"},
                                                   {"MSGID", "other"}}));
}

TEST(NameParts, FirstWordAndTheRest)
{
    struct Case {
        const char* name;
        const char* first;
        const char* rest;
    } cases[] = {
        {"Ivan", "Ivan", ""},
        {"Ivan Petrov", "Ivan", "Petrov"},
        {"Sergey Ivanovich Sidorov", "Sergey", "Ivanovich Sidorov"},
        {"  Ivan \t Petrov ", "Ivan", "Petrov "},
        {"Ivan\r\nPetrov", "Ivan", "Petrov"},
        {"", "", ""},
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstName(c.name), c.first);
        EXPECT_EQ(RestOfName(c.name), c.rest);
    }
}

TEST(DateAndTime, MonthNamesComeFromTheStringsFile)
{
    TMessageStrings strings;
    strings.Parse("MS_JAN=jan\nMS_FEB=feb\nMS_DEC=dec\n");
    TComposeEnv env;
    env.strings = &strings;
    EXPECT_EQ(DateText(Stamp(2012, 1, 9, 0, 0), env), "09 jan 2012");
    EXPECT_EQ(DateText(Stamp(1980, 12, 31, 0, 0), env), "31 dec 1980");
    EXPECT_EQ(DateText(Stamp(2107, 2, 1, 0, 0), env), "01 feb 2107");
    // A month the strings file does not name, and months outside 1..12.
    EXPECT_EQ(DateText(Stamp(2012, 3, 9, 0, 0), env), "09  2012");
    EXPECT_EQ(DateText(DosStamp{uint16_t((32 << 9) | (13 << 5) | 1), 0}, env), "01  2012");
    EXPECT_EQ(DateText(DosStamp{}, env), "00  1980");
    env.strings = nullptr;
    EXPECT_EQ(DateText(Stamp(2012, 1, 9, 0, 0), env), "09  2012");

    EXPECT_EQ(TimeText(Stamp(2012, 1, 1, 0, 0)), "00:00");
    EXPECT_EQ(TimeText(Stamp(2012, 1, 1, 23, 59)), "23:59");
    EXPECT_EQ(TimeText(DosStamp{0, uint16_t((7 << 11) | (5 << 5) | 29)}), "07:05");
}

TEST(BestAka, ChoosesByNodeFromTheSecondAddressThenByNetThenByZone)
{
    const TFidoAddr current{9, 9, 9, 9};
    struct Case {
        const char* name;
        std::vector<TFidoAddr> addresses;
        TFidoAddr destination;
        TFidoAddr chosen;
    } cases[] = {
        {"second address on the destination's node beats the first on its net",
         {{2, 5020, 1, 0}, {2, 5020, 99, 5}},
         {2, 5020, 99, 0},
         {2, 5020, 99, 5}},
        {"only the first shares the node: chosen by the net rule", {{2, 5020, 99, 0}, {2, 5030, 1, 0}}, {2, 5020, 99, 3},
         {2, 5020, 99, 0}},
        {"the node rule is not used for the first address",
         {{2, 5020, 99, 1}, {2, 5020, 7, 0}, {2, 5020, 99, 2}},
         {2, 5020, 99, 0},
         {2, 5020, 99, 2}},
        {"net rule from the first on", {{2, 5030, 1, 0}, {2, 5020, 1, 0}, {2, 5020, 2, 0}}, {2, 5020, 50, 0},
         {2, 5020, 1, 0}},
        {"zone rule", {{1, 1, 1, 0}, {2, 5030, 1, 0}}, {2, 5020, 50, 0}, {2, 5030, 1, 0}},
        {"no match keeps the current address", {{1, 1, 1, 0}, {3, 3, 3, 0}}, {2, 5020, 50, 0}, current},
        {"no addresses", {}, {2, 5020, 50, 0}, current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BestAka(c.addresses, c.destination, current), c.chosen);
    }
}

TEST(SignatureMacro, ProductNameVersionAndOtherNames)
{
    TComposeEnv env;
    EXPECT_STREQ(ProductName(), "Lorvanta");
    EXPECT_STREQ(ProductVersion(), LV_PROJECT_VERSION);
    EXPECT_EQ(SignatureMacro("pid", env), "Lorvanta");
    EXPECT_EQ(SignatureMacro("version", env), LV_PROJECT_VERSION);
    EXPECT_EQ(SignatureMacro("PID", env), "PID");
    EXPECT_EQ(SignatureMacro("anything else", env), "anything else");
    EXPECT_EQ(ExpandTemplate("@pid@ @version@", [&](const std::string& m) { return SignatureMacro(m, env); }),
              std::string("Lorvanta ") + LV_PROJECT_VERSION);
    env.useDos = true;
    EXPECT_EQ(SignatureMacro(Cp1251("Привет"), env), Cp866("Привет"));
}

TEST(SignatureMacro, SongOfTheMediaPlayer)
{
    TMessageStrings strings;
    strings.Parse(Cp1251("WINAMP=Слушаю: %s\nNOWINAMP=Тишина\nWINAMPPAUSE= (пауза)\nWINAMPSTOP= (стоп)\n"));
    FakeMediaPlayer player;
    TComposeEnv env;
    env.strings = &strings;

    EXPECT_EQ(SignatureMacro("winamp", env), Cp1251("Тишина"));  // the program has no player
    env.player = &player;

    struct Case {
        const char* name;
        std::optional<TMediaPlayerState> state;
        std::string text;
    } cases[] = {
        {"no player runs", std::nullopt, Cp1251("Тишина")},
        {"playing", TMediaPlayerState{"Artist - Song", TPlayState::Playing}, Cp1251("Слушаю: Artist - Song")},
        {"paused", TMediaPlayerState{"Song", TPlayState::Paused}, Cp1251("Слушаю: Song (пауза)")},
        {"stopped", TMediaPlayerState{"Song", TPlayState::Stopped}, Cp1251("Слушаю: Song (стоп)")},
        {"title unreadable: the play state alone", TMediaPlayerState{std::nullopt, TPlayState::Paused},
         Cp1251(" (пауза)")},
        {"Cyrillic title from UTF-8", TMediaPlayerState{"Кино - Звезда", TPlayState::Playing},
         Cp1251("Слушаю: Кино - Звезда")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.state = c.state;
        EXPECT_EQ(WinampSongText(env), c.text);
    }

    player.state = TMediaPlayerState{std::string(400, 'x'), TPlayState::Stopped};
    const std::string song = WinampSongText(env);
    EXPECT_EQ(song.size(), 255u);
    EXPECT_EQ(song, (Cp1251("Слушаю: ") + std::string(400, 'x')).substr(0, 255));

    env.useDos = true;
    player.state = TMediaPlayerState{"Song", TPlayState::Paused};
    EXPECT_EQ(SignatureMacro("winamp", env), Cp866("Слушаю: Song (пауза)"));
}

TEST(SignatureMacro, SongFormatFromTheStringsFileIsNeverAPrintfFormat)
{
    TMessageStrings strings;
    FakeMediaPlayer player;
    player.state = TMediaPlayerState{"T", TPlayState::Playing};
    TComposeEnv env;
    env.strings = &strings;
    env.player = &player;
    strings.Parse("WINAMP=%n%d 100%% [%s] %s%\n");
    EXPECT_EQ(WinampSongText(env), "%n%d 100% [T] %s%");
    strings.Parse("WINAMP=no title here\n");
    EXPECT_EQ(WinampSongText(env), "no title here");
}

class ApplyTemplateTest : public testing::Test {
protected:
    void SetUp() override
    {
        composetest::StartMessageBases();
        m_area = MakeMsgArea(m_dir, "echo", TEchoArea::kEchomail, "SU.TEST");
        m_env = MakeEnv();
        m_env.tearlines.lines = {"@pid@"};
        m_env.templates[0].text = "Hello, @toname1@!\r\n";
        m_msg.area = m_area.get();
        SetNames(m_msg, "Ivan Petrov", "Sergey Sidorov", "");
        m_msg.header.origAddr = {2, 5020, 100, 7};
    }

    TempDir m_dir;
    std::unique_ptr<TEchoArea> m_area;
    TComposeEnv m_env;
    TEchoMessage m_msg;
    TAreaGroup m_group;
};

TEST_F(ApplyTemplateTest, SignatureLinesFollowInTheirOrderAsGroupAndCommandsAllow)
{
    const std::string tag = "... Tag\r";
    const std::string tear = "--- Lorvanta\r";
    const std::string origin = " * Origin: Home (2:5020/100.7)\r";
    struct Case {
        const char* name;
        std::string text;
        bool useTagline, useTearline, useOrigin;
        std::string body;
    } cases[] = {
        {"all three", "Hi\r\n", true, true, true, "Hi\r\n" + tag + tear + origin},
        {"group switches all off", "Hi\r\n", false, false, false, "Hi\r\n"},
        {"tearline only", "Hi\r\n", false, true, false, "Hi\r\n" + tear},
        {"origin only", "Hi\r\n", false, false, true, "Hi\r\n" + origin},
        {"template removes the origin", "Hi\r\n@noorigin\r\n", true, true, true, "Hi\r\n" + tag + tear},
        {"template removes the tagline", "@notagline\r\nHi\r\n", true, true, true, "Hi\r\n" + tear + origin},
        {"template removes the tearline", "Hi\r\n@notearline@", true, true, true, "Hi\r\n" + tag + origin},
        {"random puts the tagline into the text and suppresses the automatic one", "Hi\r\n@random@\r\n", true, true,
         true, "Hi\r\n... Tag\r\n" + tear + origin},
        {"a command cannot switch on what the group switched off", "Hi\r\n", false, true, false, "Hi\r\n" + tear},
        {"empty template still gets its lines", "", true, true, true, tag + tear + origin},
        {"a last line without its end gets one before the lines", "Hi", true, true, true, "Hi\r" + tag + tear + origin},
        {"and none when no line follows", "Hi", false, false, false, "Hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_env.templates[0].text = c.text;
        m_group.useTagline = c.useTagline;
        m_group.useTearline = c.useTearline;
        m_group.useOrigin = c.useOrigin;
        m_msg.body = "old body";
        ApplyTemplate(m_msg, m_group, 0, nullptr, m_env);
        EXPECT_EQ(m_msg.body, c.body);
    }
}

TEST_F(ApplyTemplateTest, FlagsLeftByTheTemplate)
{
    m_group.useTagline = false;
    m_env.templates[0].text = "@noorigin\r\n@random@";
    EXPECT_EQ(ApplyTemplate(m_msg, m_group, 0, nullptr, m_env),
              TF_NO_ORIGIN | TF_NO_TAGLINE | TF_TAGLINE_PLACED);
}

TEST_F(ApplyTemplateTest, MessageWithoutAnAreaGetsNoSignatureLines)
{
    m_msg.area = nullptr;
    ApplyTemplate(m_msg, m_group, 0, nullptr, m_env);
    EXPECT_EQ(m_msg.body, "Hello, Sergey!\r\n");
}

TEST_F(ApplyTemplateTest, StandardKindsGoThroughTheGroupsChoiceExtraTemplatesDoNot)
{
    m_group.useTagline = m_group.useTearline = m_group.useOrigin = false;
    m_env.templates[1].text = "standard reply";
    m_env.templates.push_back({"Extra", "extra template"});
    m_env.templates.push_back({"Extra 2", "second extra"});

    ApplyTemplate(m_msg, m_group, 1, nullptr, m_env);
    EXPECT_EQ(m_msg.body, "standard reply");
    m_group.templ[1] = 7;
    ApplyTemplate(m_msg, m_group, 1, nullptr, m_env);
    EXPECT_EQ(m_msg.body, "second extra");
    // An extra template is taken by its own index, never through the group's entries.
    m_group.templ[0] = 7;
    ApplyTemplate(m_msg, m_group, 6, nullptr, m_env);
    EXPECT_EQ(m_msg.body, "extra template");

    // A kind mapped to a template that does not exist (a damaged settings file) reads as empty.
    m_group.templ[1] = 12;
    ApplyTemplate(m_msg, m_group, 1, nullptr, m_env);
    EXPECT_EQ(m_msg.body, "");
    ApplyTemplate(m_msg, m_group, 99, nullptr, m_env);
    EXPECT_EQ(m_msg.body, "");
}

TEST_F(ApplyTemplateTest, EveryMacroOfTheInsertionMenuIsKnown)
{
    auto netmail = MakeMsgArea(m_dir, "net", TEchoArea::kNetmail, "NETMAIL");
    TEchoMessage src;
    src.area = netmail.get();
    SetNames(src, "Anna", "Boris", "Subject");
    src.header.written = Stamp(2020, 1, 1, 1, 1);
    src.body = "text\r";
    m_msg.area = netmail.get();
    SetNames(m_msg, "Ivan", "Petr", "Subject");
    m_msg.header.written = Stamp(2020, 1, 1, 1, 1);
    TMessageStrings strings;
    strings.Parse("MS_JAN=jan\n");
    m_env.strings = &strings;
    for (const TTemplateMenuItem& item : kTemplateMenu) {
        SCOPED_TRACE(item.macro);
        ASSERT_NE(item.text, nullptr);
        TMacroContext ctx(m_env, m_msg, &src);
        EXPECT_NE(ExpandTemplate(item.macro, ctx), "");
    }
}

TEST(RenderExport, ExpandsTheExportTemplateInTheWindowsCodePage)
{
    TComposeEnv env = MakeEnv();
    env.templates[4].text = "From: @fromname@\r\nSubj: @subj@ / @origsubj@\r\n@set subj=changed\r\n@body@";
    TEchoMessage msg;
    SetNames(msg, "Ivan", "All", Cp866("Тема").c_str());
    msg.body = Cp866("Текст\r--- Tear\r");
    EXPECT_EQ(RenderExport(msg, env), Cp1251("From: Ivan\r\nSubj: Тема / Тема\r\nТекст\r"));
    EXPECT_EQ(std::string(msg.header.subject), Cp866("Тема"));  // the command changed a copy
    env.templates.resize(3);
    EXPECT_EQ(RenderExport(msg, env), "");
}
