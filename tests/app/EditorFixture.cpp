// Building the editor test setup.

#include "EditorFixture.h"

#include <QDir>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/FirstStart.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"

// "Привет всем!" and "Как дела?" in CP866, then a line already quoted by someone else.
const char* const TEditorFixture::kParentBody =
    "\x8F\xE0\xA8\xA2\xA5\xE2 \xA2\xE1\xA5\xAC!\r"
    "\x8A\xA0\xAA \xA4\xA5\xAB\xA0?\r"
    " VP> an older quote\r"
    "--- OldEditor 1.0\r"
    " * Origin: far away (2:5020/7)\r";

namespace {

TEchoAreaPtr MakeArea(const std::string& tag, const std::string& path, uint16_t flags, int kind, const TFidoAddr& aka)
{
    TAreaRecord record;
    record.tag = tag;
    record.path = path;
    record.flags = flags;
    record.kind = kind;
    record.address = aka;
    return MakeEchoArea(record);
}

void Post(TEchoArea& area, const char* from, const TFidoAddr& origin, const char* to, const TFidoAddr& dest)
{
    std::unique_ptr<TEchoMessage> msg = area.NewMessage(from, origin, {origin});
    CopyField(msg->header.toName, sizeof msg->header.toName, to);
    CopyField(msg->header.subject, sizeof msg->header.subject, "Weekend plans");
    msg->header.origAddr = origin;
    msg->header.destAddr = dest;
    msg->header.attributes = area.IsNetmail() ? kAttrPvt : 0;
    msg->body = TEditorFixture::kParentBody;
    TKludgeDefaults defaults;
    defaults.pid = "FixtureWriter";
    msg->Save(&area, true, defaults);
}

}  // namespace

TEditorFixture::TEditorFixture(size_t bigBody, const std::string& extraIni)
{
    namespace fs = std::filesystem;
    fs::create_directories(m_dir.File("bases"));
    fs::create_directories(m_dir.File("netmail"));
    InstallShippedFiles(m_dir.Path());

    testsupport::WriteFileBytes(
        m_dir.File("hpt.cfg"),
        "EchoArea SU.GENERAL " + m_dir.File("bases/general") + " -b Squish -a 2:5020/1.5\n"
        "EchoArea RU.JAM " + m_dir.File("bases/rujam") + " -b Jam -a 2:463/77.1\n"
        "NetmailArea NETMAIL " + m_dir.File("netmail/") + " -b Msg\n"
        "EchoArea RU.COPY.JAM " + m_dir.File("bases/copyjam") + " -b Jam -a 2:463/77.1\n"
        "EchoArea RU.COPY.SQ " + m_dir.File("bases/copysq") + " -b Squish -a 2:5020/1.5\n");
    testsupport::WriteFileBytes(Ini(), std::string("[UserInfo]\nNNames=1\nName1=") + kUser +
                                           "\nNAddrs=2\nAddr1=2:5020/1.5\nAddr2=2:463/77.1\n"
                                           "[Tosser]\nType=2\nPath=" + m_dir.File("hpt.cfg") +
                                           "\n[Interface]\nCool=0\n[Common]\nPID=Lorvanta-Test\nTZUTC=0300\n"
                                           "[Editor]\nAutoAka=1\n" + extraIni);

    const TFidoAddr alexey{2, 5020, 7, 0};
    const TFidoAddr bob{2, 463, 5, 0};
    {
        TEchoAreaPtr area =
            MakeArea("SU.GENERAL", m_dir.File("bases/general"), kMbOpenSquish | kMbOpenEcho, 1, kMainAka);
        if (bigBody == 0) {
            Post(*area, "\x80\xAB\xA5\xAA\xE1\xA5\xA9 \x8F\xA5\xE2\xE0\xAE\xA2", alexey, "All", {});
        } else {
            std::unique_ptr<TEchoMessage> msg = area->NewMessage("Alexey", alexey, {alexey});
            CopyField(msg->header.toName, sizeof msg->header.toName, "All");
            std::string body;
            while (body.size() < bigBody)
                body += "A line of a long message that somebody will answer one day, quoted whole.\r";
            msg->body = body;
            msg->SetKludge("MSGID", "2:5020/7 0badcafe");
            msg->Save(area.get(), false, TKludgeDefaults{});
        }
    }
    {
        TEchoAreaPtr area = MakeArea("RU.JAM", m_dir.File("bases/rujam"), kMbOpenJam | kMbOpenEcho, 1, kOtherAka);
        Post(*area, "Bob Smith", bob, "All", {});
    }
    {
        TEchoAreaPtr area = MakeArea("NETMAIL", m_dir.File("netmail/"), kMbOpenMsgDir, 0, kMainAka);
        Post(*area, "Carol", bob, kUser, kOtherAka);
    }
    MakeArea("RU.COPY.JAM", m_dir.File("bases/copyjam"), kMbOpenJam | kMbOpenEcho, 1, kOtherAka);
    MakeArea("RU.COPY.SQ", m_dir.File("bases/copysq"), kMbOpenSquish | kMbOpenEcho, 1, kMainAka);
}
