// The twit list in the main window: rows hidden or dimmed, navigation past hidden rows, and the
// popup command that adds the selected message's author.

#include <QStandardPaths>
#include <QTest>
#include <QPointer>
#include <memory>

#include "AppFixture.h"
#include "MainWindowStart.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/ProgramSettings.h"
#include "app/TwitFilter.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "model/EchoArea.h"

class TwitListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup();
    void hidesTheTwitsRowsAndSkipsThem();

private:
    std::unique_ptr<TAppFixture> m_fixture;
    QPointer<CMainFrame> m_frame;
};

void TwitListTest::cleanup()
{
    if (m_frame)
        m_frame->close();
    QTRY_VERIFY(m_frame.isNull());
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

void TwitListTest::hidesTheTwitsRowsAndSkipsThem()
{
    // Alice by name; Dave's node by address (a pattern that matches nobody else of the setup).
    m_fixture = std::make_unique<TAppFixture>("[TwitList]\nCount=1\nTwit1=alice\nHide=1\n");
    m_frame = ShowMainWindow(m_fixture->Dir());
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));

    CChildSplitter* splitter = m_frame->ChildWnd()->Splitter();
    int areaRow = -1;
    for (size_t i = 0; i < GlobalSettings().AreaCount(); ++i)
        if (GlobalSettings().areas[i]->Tag() == "SU.GENERAL")
            areaRow = int(i);
    QVERIFY(areaRow >= 0);
    splitter->EchoList()->SelectOnly(areaRow);
    CMsgList* list = splitter->MsgList();
    auto* filter = list->findChild<CTwitFilter*>();
    QVERIFY(filter);
    QTRY_VERIFY(!filter->Busy());
    QVERIFY(list->isRowHidden(0));  // Alice's
    for (int row = 1; row < list->RowCount(); ++row)
        QVERIFY(!list->isRowHidden(row));

    // The first message is the first one shown; going back from it stays there.
    QVERIFY(m_frame->SendCommand(cmd::kFirstMessage));
    QCOMPARE(list->FirstSelectedRow(), 1);
    QVERIFY(m_frame->SendCommand(cmd::kPrevMessage));
    QCOMPARE(list->FirstSelectedRow(), 1);

    // Carol (message 3) goes on the list from the popup command: her row is hidden too.
    list->SelectOnly(2);
    QVERIFY(m_frame->CommandState(cmd::kAddToTwitList).enabled);
    QVERIFY(m_frame->SendCommand(cmd::kAddToTwitList));
    QTRY_VERIFY(!filter->Busy());
    QVERIFY(list->isRowHidden(2));
    // The hidden message is no longer the one selected.
    QCOMPARE(list->FirstSelectedRow(), 3);
    QCOMPARE(GlobalSettings().twits.Entries(), (std::vector<std::string>{"alice", "Carol"}));
    list->SelectOnly(1);
    QVERIFY(m_frame->SendCommand(cmd::kNextMessage));
    QCOMPARE(list->FirstSelectedRow(), 3);
    // Nor does "next unread" go to a hidden message (Carol's, made unread again).
    TEchoArea* general = GlobalSettings().areas[size_t(areaRow)].get();
    MbHeader carol = general->ReadHeader(3);
    general->SetReadMark(carol, false);
    QVERIFY(general->WriteHeader(3, carol));
    list->SelectOnly(1);
    QVERIFY(m_frame->SendCommand(cmd::kNextUnread));
    QVERIFY(list->Area() != general || list->FirstSelectedRow() != 2);

    // Dimmed instead: every row is shown again.
    QVERIFY(m_frame->SendCommand(cmd::kTwitsHidden));
    QVERIFY(!GlobalSettings().twits.hide);
    for (int row = 0; row < list->RowCount(); ++row)
        QVERIFY(!list->isRowHidden(row));
}

QTEST_MAIN(TwitListTest)
#include "TwitListTest.moc"
