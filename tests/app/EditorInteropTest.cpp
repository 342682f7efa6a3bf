// Replies typed into the editor window and saved, read by programs that are not ours: the JAM
// message by the fidonet-jam reader, the *.msg netmail by crashmail's scan, which packs it for
// the uplink as a tosser does every evening.

#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <memory>

#include "EditorFixture.h"
#include "EditorTestSupport.h"
#include "interop/Packet.h"
#include "interop/Peers.h"

using namespace edittest;

namespace {

// The peer's dump carries bytes as Latin-1 characters; JSON gave them back as UTF-8.
std::string Bytes(const nlohmann::json& value)
{
    const std::string utf8 = value.get<std::string>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toLatin1().toStdString();
}

}  // namespace

class EditorInteropTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void jamReplyReadsBackInTheOtherReader();
    void netmailReplyIsExportedByTheTossersScan();
};

void EditorInteropTest::jamReplyReadsBackInTheOtherReader()
{
    TEditorFixture fixture;
    QPointer<CMainFrame> frame = StartMainWindow(fixture);
    QVERIFY(frame);
    QVERIFY(TypeAndSaveReply(frame, "RU.JAM", QStringLiteral("Согласен, Bob.")));
    CloseMainWindow(frame);

    std::string why;
    const std::optional<nlohmann::json> dump = interop::DumpJamWithPeer(fixture.Path("bases/rujam"), why);
    QVERIFY2(dump, why.c_str());
    const nlohmann::json& messages = (*dump)["messages"];
    QCOMPARE(messages.size(), size_t(2));
    const nlohmann::json& parent = messages[0];
    const nlohmann::json& reply = messages[1];
    QCOMPARE(reply["ReplyTo"].get<uint32_t>(), parent["MessageNumber"].get<uint32_t>());
    QCOMPARE(parent["Reply1st"].get<uint32_t>(), reply["MessageNumber"].get<uint32_t>());

    std::string msgid, replyId, parentId, pid, from, to, tzutc, origin;
    std::vector<std::string> kludges;
    for (const auto& sub : parent["Subfields"])
        if (sub["id"] == 4)
            parentId = Bytes(sub["data"]);
    for (const auto& sub : reply["Subfields"]) {
        const int id = sub["id"].get<int>();
        const std::string data = Bytes(sub["data"]);
        if (id == 0) origin = data;
        if (id == 2) from = data;
        if (id == 3) to = data;
        if (id == 4) msgid = data;
        if (id == 5) replyId = data;
        if (id == 7) pid = data;
        if (id == 2004) tzutc = data;
        if (id == 2000) kludges.push_back(data);
    }
    QCOMPARE(from, std::string(TEditorFixture::kUser));
    QCOMPARE(to, std::string("Bob Smith"));
    QVERIFY2(msgid.rfind("2:463/77.1 ", 0) == 0, msgid.c_str());
    QCOMPARE(replyId, parentId);
    QCOMPARE(pid, std::string("Lorvanta-Test"));
    QVERIFY2(origin.rfind("2:463/77.1", 0) == 0, origin.c_str());
    auto hasKludge = [&kludges](const char* prefix) {
        for (const std::string& k : kludges)
            if (k.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    QVERIFY2(!tzutc.empty(), "no TZUTC subfield");
    QVERIFY(hasKludge("CHRS: CP866 2"));

    const std::string text = Bytes(reply["text"]);
    QVERIFY2(text.rfind(ToOem(QStringLiteral("Согласен, Bob.")), 0) == 0, text.c_str());
    QVERIFY(text.find(ToOem(QStringLiteral(" BS> Привет всем!\r"))) != std::string::npos);
    QVERIFY(text.find("\r--- ") != std::string::npos);
    QVERIFY(text.find(" * Origin: ") != std::string::npos);
    QVERIFY(text.find("(2:463/77.1)") != std::string::npos);
}

void EditorInteropTest::netmailReplyIsExportedByTheTossersScan()
{
    std::string why;
    QVERIFY2(interop::HaveCrashmail(why), why.c_str());
    TEditorFixture fixture;
    QPointer<CMainFrame> frame = StartMainWindow(fixture);
    QVERIFY(frame);
    QVERIFY(TypeAndSaveReply(frame, "NETMAIL", QStringLiteral("Получил, спасибо.")));
    CloseMainWindow(frame);

    // The point's tosser: our AKA for the netmail area, the boss node as the uplink.
    const std::string tosserDir = fixture.Path("crashmail");
    std::filesystem::create_directories(tosserDir);
    interop::Crashmail tosser(tosserDir, "2:463/77.1", "2:463/77");
    tosser.AddArea({"NETMAIL", interop::CrashmailArea::Kind::Netmail, "MSG", fixture.Path("netmail")});
    tosser.AddArea({"BAD", interop::CrashmailArea::Kind::Bad, "MSG", fixture.Path("crashmail/bad")});
    tosser.WriteConfig();
    const interop::CommandResult scan = tosser.Scan();
    QVERIFY2(scan.exitCode == 0, scan.output.c_str());

    bool seen = false;
    for (const std::string& bytes : tosser.OutboundPackets()) {
        interop::Packet packet;
        if (!interop::ReadPacket(bytes, packet))
            continue;
        for (const interop::PacketMessage& m : packet.messages) {
            if (m.toName != "Carol")
                continue;
            seen = true;
            QCOMPARE(m.fromName, std::string(TEditorFixture::kUser));
            QCOMPARE(m.dest.net, uint16_t(463));
            QCOMPARE(m.dest.node, uint16_t(5));
            QVERIFY2(m.text.find("\x01MSGID: 2:463/77.1 ") != std::string::npos, m.text.c_str());
            QVERIFY(m.text.find("\x01REPLY: ") != std::string::npos);
            QVERIFY(m.text.find("\x01PID: Lorvanta-Test") != std::string::npos);
            QVERIFY(m.text.find("\x01TZUTC: ") != std::string::npos);
            QVERIFY(m.text.find("\x01" "CHRS: CP866 2") != std::string::npos);
            QVERIFY(m.text.find("\x01INTL 2:463/5 2:463/77") != std::string::npos);
            QVERIFY(m.text.find("\x01" "FMPT 1") != std::string::npos);
            QVERIFY2(m.text.find(ToOem(QStringLiteral("Получил, спасибо.\r"))) != std::string::npos,
                     qPrintable(FromOem(m.text)));
            QVERIFY(m.text.find(ToOem(QStringLiteral(" C> Как дела?\r"))) != std::string::npos);
            QVERIFY(m.text.find("\r--- ") != std::string::npos);
        }
    }
    QVERIFY2(seen, ("crashmail exported no reply from the netmail folder:\n" + scan.output).c_str());
}

QTEST_MAIN(EditorInteropTest)
#include "EditorInteropTest.moc"
