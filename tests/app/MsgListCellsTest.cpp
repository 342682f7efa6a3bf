// The computed cells of the message list and the colours of its rows and cells.

#include <QTest>
#include <cstring>

#include "app/MsgListCells.h"
#include "app/MsgListColors.h"
#include "app/MsgListModel.h"

Q_DECLARE_METATYPE(TMsgListColor)

class MsgListCellsTest : public QObject {
    Q_OBJECT
private slots:
    void sizeCell_data();
    void sizeCell();
    void stampCell_data();
    void stampCell();
    void rowBackground_data();
    void rowBackground();
    void ourNamesTakeTheirColour();
};

void MsgListCellsTest::sizeCell_data()
{
    QTest::addColumn<quint64>("length");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty body") << quint64(0) << true << QStringLiteral("0");
    QTest::newRow("1023 bytes stay bytes") << quint64(1023) << true << QStringLiteral("1023");
    QTest::newRow("1024 bytes are 1.00 k") << quint64(1024) << true << QStringLiteral("1.00 k");
    QTest::newRow("1536 bytes") << quint64(1536) << true << QStringLiteral("1.50 k");
    QTest::newRow("a megabyte") << quint64(1048576) << true << QStringLiteral("1024.00 k");
    QTest::newRow("unreadable message") << quint64(500) << false << QStringLiteral("0");
}

void MsgListCellsTest::sizeCell()
{
    QFETCH(quint64, length);
    QFETCH(bool, readable);
    QFETCH(QString, text);
    QCOMPARE(QString::fromLatin1(SizeCellText(length, readable)), text);
}

void MsgListCellsTest::stampCell_data()
{
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 January 2002, midnight") << 0x2C21 << 0x0000 << QStringLiteral("01.01.2002 00:00:00");
    // 23:59:58 = hours 23, minutes 59, seconds field 29.
    QTest::newRow("end of a day") << ((24 << 9) | (12 << 5) | 31) << ((23 << 11) | (59 << 5) | 29)
                                  << QStringLiteral("31.12.2004 23:59:58");
    QTest::newRow("no date: nothing shown") << 0 << 0 << QString();
    QTest::newRow("no date, a time of garbage") << 0 << 0x1234 << QString();
}

void MsgListCellsTest::stampCell()
{
    QFETCH(int, date);
    QFETCH(int, time);
    QFETCH(QString, text);
    QCOMPARE(QString::fromLatin1(StampCellText(DosStamp{uint16_t(date), uint16_t(time)})), text);
}

void MsgListCellsTest::rowBackground_data()
{
    QTest::addColumn<uint>("attributes");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("areaType");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("inSearch");
    QTest::addColumn<TMsgListColor>("color");
    QTest::newRow("selected wins") << uint(kAttrLoc) << false << 1 << true << false << kColorSelectedBackground;
    QTest::newRow("local, not sent") << uint(kAttrLoc) << true << 1 << false << false << kColorUnsent;
    QTest::newRow("local and sent") << uint(kAttrLoc | kAttrSnt) << true << 1 << false << false << kColorBackground;
    QTest::newRow("local and received") << uint(kAttrLoc | kAttrRcd) << true << 0 << false << false << kColorBackground;
    QTest::newRow("no unsent colour in a local area") << uint(kAttrLoc) << true << 2 << false << false << kColorBackground;
    QTest::newRow("unread") << 0u << false << 1 << false << false << kColorUnread;
    QTest::newRow("unread in the search window") << 0u << false << 1 << false << true << kColorBackground;
    QTest::newRow("read") << 0u << true << 1 << false << false << kColorBackground;
}

void MsgListCellsTest::rowBackground()
{
    QFETCH(uint, attributes);
    QFETCH(bool, read);
    QFETCH(int, areaType);
    QFETCH(bool, selected);
    QFETCH(bool, inSearch);
    QFETCH(TMsgListColor, color);
    MbHeader h;
    h.attributes = attributes;
    QCOMPARE(RowBackgroundColor(h, read, areaType, selected, inSearch), color);
}

void MsgListCellsTest::ourNamesTakeTheirColour()
{
    MbHeader h;
    std::strcpy(h.fromName, "test USER");
    std::strcpy(h.toName, "Alice");
    const std::vector<std::string> names = {"Sysop", "Test User"};
    QCOMPARE(CellTextColor(h, CMsgListModel::kFrom, false, names), kColorOurs);
    QCOMPARE(CellTextColor(h, CMsgListModel::kTo, false, names), kColorText);
    QCOMPARE(CellTextColor(h, CMsgListModel::kTo, true, names), kColorSelectedText);
    QCOMPARE(CellTextColor(h, CMsgListModel::kSubject, false, names), kColorText);
    std::strcpy(h.toName, "SYSOP");
    QCOMPARE(CellTextColor(h, CMsgListModel::kTo, true, names), kColorOurs);
    // A name that only begins like ours is not ours.
    std::strcpy(h.fromName, "Test Users");
    QCOMPARE(CellTextColor(h, CMsgListModel::kFrom, false, names), kColorText);
}

QTEST_MAIN(MsgListCellsTest)
#include "MsgListCellsTest.moc"
