// The last-read mark is kept as a message id, so that it names the same message after the tosser
// purged older ones, in each of the three base formats.

#include <QTest>
#include <cstring>
#include <memory>

#include "TempDir.h"
#include "platform/Bytes.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "model/LastReadMark.h"

class LastReadMarkTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheMessageAcrossAPurge_data();
    void followsTheMessageAcrossAPurge();
    void rejectsPositionsOutsideTheArea();
};

namespace {

constexpr const char* kUser = "Test User";

TEchoAreaPtr Area(const std::string& path, uint16_t kind)
{
    TAreaRecord record;
    record.tag = "TEST.AREA";
    record.path = path;
    record.flags = uint16_t(kind | kMbOpenEcho);
    return MakeEchoArea(record);
}

void Fill(TEchoArea& area, int count)
{
    for (int i = 1; i <= count; ++i) {
        std::unique_ptr<TEchoMessage> msg = area.NewMessage("Writer", TFidoAddr{2, 5020, 7, 0}, {});
        std::snprintf(msg->header.subject, sizeof msg->header.subject, "Message %d", i);
        msg->body = "Text\r";
        QVERIFY(msg->Save(&area, true, {}));
    }
}

QString SubjectAt(const TEchoArea& area, uint32_t position)
{
    return QString::fromLatin1(area.ReadHeader(position + 1).subject);
}

}  // namespace

void LastReadMarkTest::followsTheMessageAcrossAPurge_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("JAM") << int(kMbOpenJam) << QString();
    QTest::newRow("Squish") << int(kMbOpenSquish) << QString();
    QTest::newRow("*.msg") << int(kMbOpenMsgDir) << QStringLiteral("/");
}

void LastReadMarkTest::followsTheMessageAcrossAPurge()
{
    QFETCH(int, kind);
    QFETCH(QString, suffix);
    testsupport::TempDir dir;
    const std::string path = dir.File("base") + suffix.toStdString();
    TEchoAreaPtr area = Area(path, uint16_t(kind));
    Fill(*area, 6);
    QCOMPARE(LastReadPosition(*area, kUser), 0u);  // nothing stored: the first message

    if (kind == kMbOpenJam) {
        // A JAM base keeps marks only for users it has a record for: give the user one.
        const uint32_t key = area->UserKey(kUser);
        unsigned char record[16] = {};
        platform::Put32LE(record + 0, key);  // user CRC
        platform::Put32LE(record + 4, key);  // user id: the key marks are kept under
        testsupport::WriteFileBytes(path + ".jlr", std::string(reinterpret_cast<char*>(record), 16));
    }
    QVERIFY(StoreLastReadPosition(*area, kUser, 3));
    QCOMPARE(LastReadPosition(*area, kUser), 3u);
    QCOMPARE(SubjectAt(*area, 3), QStringLiteral("Message 4"));

    // The tosser purges the two oldest messages: the mark still names "Message 4".
    QVERIFY(area->DeleteMessage(1));
    QVERIFY(area->DeleteMessage(1));
    QCOMPARE(LastReadPosition(*area, kUser), 1u);
    QCOMPARE(SubjectAt(*area, 1), QStringLiteral("Message 4"));

    // Its message purged too: the nearest one before it.
    QVERIFY(area->DeleteMessage(2));
    QCOMPARE(LastReadPosition(*area, kUser), 0u);
    QCOMPARE(SubjectAt(*area, 0), QStringLiteral("Message 3"));

    // A mark beyond every message selects the last; one before every message the first.
    QVERIFY(area->SetLastRead(kUser, 1000000));
    QCOMPARE(LastReadPosition(*area, kUser), area->MessageCount() - 1);
    QVERIFY(StoreLastReadPosition(*area, kUser, 0));
    QVERIFY(area->DeleteMessage(1));
    QCOMPARE(LastReadPosition(*area, kUser), 0u);
}

void LastReadMarkTest::rejectsPositionsOutsideTheArea()
{
    testsupport::TempDir dir;
    TEchoAreaPtr area = Area(dir.File("base"), kMbOpenSquish);
    QVERIFY(!StoreLastReadPosition(*area, kUser, 0));  // empty area
    Fill(*area, 2);
    QVERIFY(!StoreLastReadPosition(*area, kUser, 2));
    QVERIFY(StoreLastReadPosition(*area, kUser, 1));
    QCOMPARE(LastReadPosition(*area, kUser), 1u);
}

QTEST_MAIN(LastReadMarkTest)
#include "LastReadMarkTest.moc"
