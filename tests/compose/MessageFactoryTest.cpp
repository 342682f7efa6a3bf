// Making messages from templates as the windows and the command-line tool do: from the settings
// record through the area's group into a new message, a reply, a forward or a read confirmation.

#include <gtest/gtest.h>

#include <filesystem>

#include "charset/CodePages.h"
#include "compose/ComposeSettings.h"
#include "compose/MessageFactory.h"
#include "compose/TemplateEngine.h"
#include "compose/Version.h"
#include "ComposeTestSupport.h"
#include "config/AreaGroups.h"
#include "config/Settings.h"
#include "msgbase/Control.h"

using composetest::kOwn;
using composetest::MakeMsgArea;
using testsupport::CopyFile;
using testsupport::TempDir;

namespace {

const std::string kData = LV_SHARED_DATA;
const std::string kRes = LV_RES_DIR;

std::string Cp866(const std::string& utf8) { return charset::FromUtf8(utf8, charset::kCp866); }

std::string Field(const char* f) { return f; }

// A text as the base stores it: the template's CR LF line ends each one CR.
std::string Stored(std::string text)
{
    std::erase(text, '\n');
    return text;
}

// Settings as a user would have them after loading: the shipped templates and strings file,
// one line in each signature set, and the default use masks.
class MessageFactoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        composetest::StartMessageBases();
        for (int k = 0; k < kStandardTemplateCount; ++k)
            m_settings.templates.push_back(
                {kStandardTemplateNames[k], ReadTemplateFile(kRes + "/templates/" + kStandardTemplateFiles[k])});
        ASSERT_FALSE(m_settings.templates[kTemplateReply].text.empty());
        ASSERT_EQ(m_strings.Load(kRes + "/lorvanta.str"), TMessageStrings::LoadStatus::Read);
        m_settings.names = {"Sysop Name", "Other Name"};
        m_settings.addresses = {kOwn, {2, 5020, 1, 9}, {1, 100, 200, 0}};
        m_settings.taglines = {"", {"Test tagline"}, kUseInEchomail | kUseInNetmail};
        m_settings.tearlines = {"", {"@pid@ @version@"}, kUseInEchomail | kUseInNetmail};
        m_settings.origins = {"", {"Test origin"}, kUseInEchomail};
        m_settings.editor.useDos = true;
    }

    TComposeEnv Env() { return ComposeEnvOf(m_settings, m_strings); }

    std::string Tearline() const { return std::string("--- Lorvanta ") + ProductVersion() + "\r"; }

    TempDir m_dir;
    TSettings m_settings;
    TMessageStrings m_strings;
};

}  // namespace

TEST_F(MessageFactoryTest, ReplyToATossedMessageThroughTheShippedTemplate)
{
    for (const char* ext : {".sqd", ".sqi", ".sql"}) {
        const std::string from = kData + "/bases/squish/ru.linux.chainik" + ext;
        ASSERT_TRUE(std::filesystem::exists(from)) << from;
        CopyFile(from, m_dir.File(std::string("ru.linux.chainik") + ext));
    }
    TSqEchoArea area("RU.LINUX.CHAINIK", m_dir.File("ru.linux.chainik"), kMbOpenSquish | kMbOpenEcho,
                     kMbModeOpenOrCreate, kOwn.zone | (uint32_t(kOwn.net) << 16), kOwn.node, "", "",
                     TEchoArea::kEchomail);
    ASSERT_NE(area.Base(), nullptr);
    const uint32_t countBefore = area.MessageCount();

    // Message 2 quotes three earlier authors, has a tagline, a tearline and an origin line, and a
    // long line with a ">" far to the right.
    auto parent = area.OpenMessage(2);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(Field(parent->header.fromName), "Kostya Pakhomov");

    auto reply = ReplyFromTemplate(area, GroupOf(area, m_settings), *parent, true, kTemplateReply, Env());
    ASSERT_NE(reply, nullptr);

    const std::string expected = Cp866(
        "Привет, Kostya!\r\n"
        "\r\n"
        "19 апр 2012 в 21:47 Kostya Pakhomov писал(а) к Rinat H. Sadretdinow о \"Видео о Линуксе\":\r\n"
        "\r\n"
        " KP> Hi, Rinat!\r"
        "\r"
        " KP> 19 Apr 12 в 18:27, Rinat H. Sadretdinow написал(а) Sergey Shuvalov в сообщении по ссылке "
        "area://ru.linux.chainik?msgid=<1187448185@ddt.demos.su>+3a5debd0 следующее:\r"
        "\r"
        " KP>>>>>  Может речь идет о допотопной версии OpenOffice 1.x.x?\r"
        " RHS>>>>  О любой версии _не_ MS Office.\r"
        "\r"
        " SS>>> А что все должны подстраиваться именно под мелкософт?\r"
        " SS>>> Он у нас что стандарты задает?\r"
        "\r"
        " RS>> Дивись, de facto -- да, именно майкрософт и делает стандарты. Понимаю,\r"
        " RS>> больно признавать это, но это _очевидная_ вещь, хош не хош, а надо\r"
        " RS>> признать.\r"
        "\r"
        " KP> Это уже давно не так.\r"
        "\r\n"
        "\r\n"
        "... Test tagline\r" +
        Tearline() + " * Origin: Test origin (2:5020/1.0)\r");
    EXPECT_EQ(reply->body, expected);

    const MbHeader& h = reply->header;
    EXPECT_EQ(Field(h.fromName), "Sysop Name");
    EXPECT_EQ(Field(h.toName), "Kostya Pakhomov");
    EXPECT_EQ(Field(h.subject), Field(parent->header.subject));
    EXPECT_EQ(h.origAddr, kOwn);
    EXPECT_EQ(h.replyTo, MbNumberToId(area.Base(), 2));
    EXPECT_EQ(reply->Kludge("REPLY"), "2:4625/46 4f905dd8");

    // Saved, it reads back the same and the parent points at it.
    ASSERT_TRUE(reply->Save(&area, true, {"Lorvanta", "0300", "CP866 2"}));
    ASSERT_EQ(area.MessageCount(), countBefore + 1);
    auto stored = area.OpenMessage(area.MessageCount());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->body, Stored(expected));
    EXPECT_EQ(stored->Kludge("REPLY"), "2:4625/46 4f905dd8");
    const MbHeader parentHeader = area.ReadHeader(2);
    EXPECT_EQ(parentHeader.replies[0], MbNumberToId(area.Base(), area.MessageCount()));
}

TEST_F(MessageFactoryTest, NewNetmailMessageFromTheGroupAndAnExtraTemplate)
{
    auto netmail = MakeMsgArea(m_dir, "netmail", TEchoArea::kNetmail, "NETMAIL");
    m_settings.templates.push_back({"Extra", "From @fromname@ (@fromaddr@) to [@toname@] at @toaddr@\r\n"});
    m_settings.templates[kTemplateNew].text = "New: @fromname@\r\n";

    // Netmail outside every group: no addressee, tagline and tearline by their masks, no origin.
    auto msg = NewMessageFromTemplate(*netmail, GroupOf(*netmail, m_settings), 6, Env());
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->body, "From Sysop Name (2:5020/1.0) to [] at 0:0/0.0\r\n... Test tagline\r" + Tearline());
    EXPECT_EQ(msg->header.attributes, kAttrLoc | kAttrPvt);
    EXPECT_NE(msg->header.written.date, 0);  // @date@ has a date to show before saving

    // A group of its own: sender, addressee and the template chosen for the standard kind.
    TAreaGroup group;
    group.members = {"netmail"};
    group.sysop = "Group Sysop";
    group.whoTo = "Moderator";
    group.templ[kTemplateNew] = 6;
    group.useTagline = group.useTearline = false;
    m_settings.groups.push_back(group);
    msg = NewMessageFromTemplate(*netmail, GroupOf(*netmail, m_settings), kTemplateNew, Env());
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->body, "From Group Sysop (2:5020/1.0) to [Moderator] at 0:0/0.0\r\n * Origin: Test origin (2:5020/1.0)\r");
}

TEST_F(MessageFactoryTest, ReplyInNetmailComesFromTheAddressThatSuitsTheDestination)
{
    auto netmail = MakeMsgArea(m_dir, "netmail", TEchoArea::kNetmail, "NETMAIL");
    m_settings.templates[kTemplateReply].text = "@fromaddr@ -> @toaddr@\r\n@notagline\r\n@notearline\r\n";
    TEchoMessage parent;
    CopyField(parent.header.fromName, sizeof parent.header.fromName, "Far Away");
    parent.header.origAddr = {1, 100, 555, 0};
    auto reply = ReplyFromTemplate(*netmail, GroupOf(*netmail, m_settings), parent, false, kTemplateReply, Env());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->body, "1:100/200.0 -> 1:100/555.0\r\n");
    EXPECT_EQ(reply->header.replyTo, 0u);
    EXPECT_EQ(reply->Kludge("REPLY"), "");
}

TEST_F(MessageFactoryTest, ForwardIntoEchomailCarriesTheSourceAndIsSaved)
{
    auto from = MakeMsgArea(m_dir, "from", TEchoArea::kEchomail, "SU.FROM");
    auto to = MakeMsgArea(m_dir, "to", TEchoArea::kEchomail, "SU.TO");
    TEchoMessage source;
    source.area = from.get();
    CopyField(source.header.fromName, sizeof source.header.fromName, "Anna Smirnova");
    CopyField(source.header.toName, sizeof source.header.toName, "All");
    CopyField(source.header.subject, sizeof source.header.subject, "News");
    source.header.origAddr = {2, 5030, 3, 1};
    source.body = "Line one\r AB> quoted\r--- Their tearline\r * Origin: Theirs (2:5030/3.1)\r";

    auto fwd = ForwardFromTemplate(*to, GroupOf(*to, m_settings), source, Env());
    ASSERT_NE(fwd, nullptr);
    const std::string body = fwd->body;
    EXPECT_EQ(Field(fwd->header.toName), "All");
    EXPECT_EQ(fwd->area, to.get());
    EXPECT_NE(body.find("* " + Cp866("Переслано из области") + " SU.FROM ()\r\n"), std::string::npos);
    EXPECT_NE(body.find("* " + Cp866("От") + ": Anna Smirnova (2:5030/3.1)\r\n"), std::string::npos);
    EXPECT_NE(body.find("=\r\nLine one\r AB>> quoted\r\r\n="), std::string::npos);  // @body@, signature lines dropped
    EXPECT_EQ(body.find("Their tearline"), std::string::npos);
    const std::string end = "=\r\n\r\n... Test tagline\r" + Tearline() + " * Origin: Test origin (2:5020/1.0)\r";
    ASSERT_GE(body.size(), end.size());
    EXPECT_EQ(body.substr(body.size() - end.size()), end);

    ASSERT_TRUE(fwd->Save(to.get(), true, {"Lorvanta", "0300", "CP866 2"}));
    auto stored = to->OpenMessage(1);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Field(stored->header.fromName), "Sysop Name");
    EXPECT_EQ(stored->body, Stored(body));
    EXPECT_FALSE(stored->Kludge("MSGID").empty());
}

TEST_F(MessageFactoryTest, ReadConfirmationGoesBackToTheSenderWithoutOriginAndTagline)
{
    auto netmail = MakeMsgArea(m_dir, "netmail", TEchoArea::kNetmail, "NETMAIL");
    m_settings.origins.use = kUseInNetmail | kUseInEchomail;
    TEchoMessage source;
    source.area = netmail.get();
    CopyField(source.header.fromName, sizeof source.header.fromName, "Anna Smirnova");
    CopyField(source.header.toName, sizeof source.header.toName, "Sysop Name");
    CopyField(source.header.subject, sizeof source.header.subject, "Please confirm");
    source.header.origAddr = {2, 5020, 1, 4};
    source.header.attributes = kAttrRrq;

    auto receipt = ReadConfirmation(*netmail, GroupOf(*netmail, m_settings), source, Env());
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(Field(receipt->header.toName), "Anna Smirnova");
    EXPECT_EQ(receipt->header.destAddr, (TFidoAddr{2, 5020, 1, 4}));
    // The destination is a point of our own node: the second address shares its node.
    EXPECT_EQ(receipt->header.origAddr, (TFidoAddr{2, 5020, 1, 9}));
    const std::string& body = receipt->body;
    EXPECT_EQ(body.rfind(Cp866("Привет, Anna!\r\n"), 0), 0u);
    EXPECT_NE(body.find("\"Please confirm\"\r\n"), std::string::npos);
    // confirm.tpl ends with @noorigin and @notagline on lines of their own: only the tearline
    // follows, and those lines leave nothing behind.
    const std::string end = Tearline();
    ASSERT_GE(body.size(), end.size());
    EXPECT_EQ(body.substr(body.size() - end.size()), end);
    EXPECT_EQ(body.find("Origin"), std::string::npos);
    EXPECT_EQ(body.find("Test tagline"), std::string::npos);
    EXPECT_EQ(body.find("\r\n\r\n---"), std::string::npos);
}

TEST_F(MessageFactoryTest, NothingIsMadeWithoutABaseOrATemplate)
{
    auto echo = MakeMsgArea(m_dir, "echo", TEchoArea::kEchomail, "SU.TEST");
    const TAreaGroup group = GroupOf(*echo, m_settings);
    EXPECT_EQ(NewMessageFromTemplate(*echo, group, 6, Env()), nullptr);  // no extra template 6
    EXPECT_EQ(NewMessageFromTemplate(*echo, group, -1, Env()), nullptr);
    EXPECT_NE(NewMessageFromTemplate(*echo, group, kTemplateNew, Env()), nullptr);

    // A file where the directory should be: the base cannot be opened.
    testsupport::WriteFileBytes(m_dir.File("blocked"), "x");
    TMsgEchoArea broken("BROKEN", m_dir.File("blocked") + "/", kMbOpenMsgDir | kMbOpenEcho, kMbModeOpen, 0, 0, "",
                        "", TEchoArea::kEchomail);
    ASSERT_EQ(broken.Base(), nullptr);
    TEchoMessage parent;
    EXPECT_EQ(NewMessageFromTemplate(broken, group, kTemplateNew, Env()), nullptr);
    EXPECT_EQ(ReplyFromTemplate(broken, group, parent, true, kTemplateReply, Env()), nullptr);
    EXPECT_EQ(ForwardFromTemplate(broken, group, parent, Env()), nullptr);
}
