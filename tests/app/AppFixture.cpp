// Building the test setup.

#include "AppFixture.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "model/LastReadMark.h"

namespace {

void SetField(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

TEchoAreaPtr MakeArea(const std::string& tag, const std::string& path, uint16_t flags, int kind)
{
    TAreaRecord record;
    record.tag = tag;
    record.path = path;
    record.flags = flags;
    record.kind = kind;
    record.address = TAppFixture::kAddress;
    return MakeEchoArea(record);
}

void Post(TEchoArea& area, const char* from, const TFidoAddr& origin, const char* to, const char* subject,
          const std::string& body, uint32_t attributes, uint32_t replyTo = 0, const std::string& tail = {},
          const TFidoAddr& dest = TAppFixture::kAddress)
{
    std::unique_ptr<TEchoMessage> msg = area.NewMessage(from, origin, {TAppFixture::kAddress});
    SetField(msg->header.toName, sizeof msg->header.toName, to);
    SetField(msg->header.subject, sizeof msg->header.subject, subject);
    msg->header.origAddr = origin;
    msg->header.destAddr = dest;
    msg->header.attributes = attributes;
    msg->header.replyTo = replyTo;
    msg->body = body;
    msg->tail = tail;
    TKludgeDefaults defaults;
    defaults.pid = "FixtureWriter";
    msg->Save(&area, true, defaults);
}

}  // namespace

TAppFixture::TAppFixture(const std::string& extraIni, int lastRead, bool cool)
{
    namespace fs = std::filesystem;
    fs::create_directories(m_dir.File("bases"));
    fs::create_directories(m_dir.File("netmail"));

    testsupport::WriteFileBytes(m_dir.File("hpt.cfg"),
                                "EchoArea SU.GENERAL " + GeneralBase() + " -b Squish -d \"General talk\"\n"
                                "EchoArea RU.EMPTY " + m_dir.File("bases/ruempty") + " -b Jam\n"
                                "NetmailArea NETMAIL " + m_dir.File("netmail/") + " -b Msg\n");
    testsupport::WriteFileBytes(Ini(), std::string("[UserInfo]\nNNames=1\nName1=") + kUser +
                                           "\nNAddrs=2\nAddr1=2:5020/1.5\nAddr2=2:5020/1\n"
                                           "[Tosser]\nType=2\nPath=" + m_dir.File("hpt.cfg") +
                                           "\n[Interface]\nCool=" + (cool ? "1" : "0") + "\n[Layout]\nVertSplitter=210\nHorzSplitter=160\n" +
                                           extraIni);

    {
        TEchoAreaPtr general = MakeArea("SU.GENERAL", GeneralBase(), kMbOpenSquish | kMbOpenEcho, 1);
        const TFidoAddr alice{2, 5020, 7, 0};
        Post(*general, "Alice", alice, "All", "Hello", std::string(1022, 'a') + "\r", 0);
        const uint32_t firstId = MbNumberToId(general->Base(), 1);
        Post(*general, kUser, kAddress, "Alice", "Re: Hello", std::string(1535, 'b') + "\r", kAttrLoc | kAttrSnt,
             firstId);
        Post(*general, "Carol", TFidoAddr{2, 5020, 2, 0}, kUser, "Please confirm", "Did you get this?\r", kAttrRrq);
        Post(*general, "Dave", TFidoAddr{2, 5020, 9, 0}, "All", "Code pages",
             "Line one\r\x8F\xE0\xA8\xA2\xA5\xE2 cp866\r\xF0\xD2\xC9\xD7\xC5\xD4 koi8\r", 0, 0,
             "SEEN-BY: 5020/1 9\r\x01PATH: 5020/9\r");
        if (lastRead >= 0)
            StoreLastReadPosition(*general, kUser, uint32_t(lastRead));
    }
    {
        TEchoAreaPtr empty = MakeArea("RU.EMPTY", m_dir.File("bases/ruempty"), kMbOpenJam | kMbOpenEcho, 1);
    }
    {
        TEchoAreaPtr netmail = MakeArea("NETMAIL", m_dir.File("netmail/"), kMbOpenMsgDir, 0);
        // From the node address to itself: a *.msg header keeps a point's number where the times-read
        // counter lies, so a message from the point would already count as read.
        const TFidoAddr node{2, 5020, 1, 0};
        Post(*netmail, kUser, node, kUser, "Note to self", "Remember the milk.\r", kAttrLoc | kAttrPvt, 0, {}, node);
    }
}
