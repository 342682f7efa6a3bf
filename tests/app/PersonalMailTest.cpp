// The personal-mail window over the small point setup: the scan that starts with the main
// window, the list it fills, opening a row in its own area, and the scan again after a rescan.

#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <QPointer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AppFixture.h"
#include "MainWindowStart.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/PersonalMail.h"
#include "app/PersonalMailWnd.h"
#include "app/ProgramSettings.h"
#include "charset/Charsets.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

class PersonalMailTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup();
    void listsTheUsersMailAndOpensItInItsArea();
    void showsEachRowInItsOwnCharacterSet();

private:
    std::unique_ptr<TAppFixture> m_fixture;
    QPointer<CMainFrame> m_frame;
};

void PersonalMailTest::cleanup()
{
    if (m_frame)
        m_frame->close();
    QTRY_VERIFY(m_frame.isNull());
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

void PersonalMailTest::listsTheUsersMailAndOpensItInItsArea()
{
    m_fixture = std::make_unique<TAppFixture>();
    m_frame = ShowMainWindow(m_fixture->Dir());
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));

    // What reading every header finds.
    size_t expected = 0;
    for (const TEchoAreaPtr& area : GlobalSettings().areas)
        for (uint32_t n = 1; n <= area->MessageCount(); ++n)
            expected += std::strcmp(area->ReadHeader(n).toName, TAppFixture::kUser) == 0;
    QVERIFY(expected > 0);

    CPersonalMail* mail = m_frame->PersonalMail();
    QTRY_VERIFY(!mail->Scanning());
    QCOMPARE(mail->Messages().size(), expected);
    QVERIFY(m_frame->SendCommand(cmd::kPersonalMail));
    CPersonalMailWnd* wnd = mail->Window();
    QVERIFY(wnd && wnd->isVisible());
    QTreeWidget* list = wnd->List();
    QCOMPARE(size_t(list->topLevelItemCount()), expected);

    // Carol's message in SU.GENERAL is unread: bold, and opening it shows it in its area.
    int row = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == QStringLiteral("Carol"))
            row = i;
    QVERIFY(row >= 0);
    QCOMPARE(list->topLevelItem(row)->text(0), QStringLiteral("SU.GENERAL"));
    QVERIFY(list->topLevelItem(row)->font(0).bold());
    emit list->itemActivated(list->topLevelItem(row), 0);
    CChildSplitter* splitter = m_frame->ChildWnd()->Splitter();
    QVERIFY(splitter->MsgList()->Area());
    QCOMPARE(QString::fromStdString(splitter->MsgList()->Area()->Tag()), QStringLiteral("SU.GENERAL"));
    QCOMPARE(splitter->MsgList()->SelectedRows(), std::vector<int>{2});
    // Shown means read, in the base and in the list.
    QVERIFY(!list->topLevelItem(row)->font(0).bold());

    // A rescan replaces the areas: the scan runs again over the new ones.
    QVERIFY(m_frame->SendCommand(cmd::kRescan));
    QTRY_VERIFY(!mail->Scanning());
    QCOMPARE(size_t(list->topLevelItemCount()), expected);
    for (const TPersonalMessage& m : mail->Messages())
        QVERIFY(mail->AreaOf(m) != nullptr);
}

void PersonalMailTest::showsEachRowInItsOwnCharacterSet()
{
    m_fixture = std::make_unique<TAppFixture>();
    LoadProgramSettings(m_fixture->Dir());
    GlobalDescriptionFill().Wait();
    // A message to the user written in UTF-8, as newer editors write them.
    TEchoArea* general = nullptr;
    for (const TEchoAreaPtr& area : GlobalSettings().areas)
        if (area->Tag() == "SU.GENERAL")
            general = area.get();
    QVERIFY(general);
    std::unique_ptr<TEchoMessage> msg = general->NewMessage("Ёжик", TFidoAddr{2, 5020, 7, 0}, {TAppFixture::kAddress});
    std::snprintf(msg->header.toName, sizeof msg->header.toName, "%s", TAppFixture::kUser);
    std::snprintf(msg->header.subject, sizeof msg->header.subject, "%s", "Привет из UTF-8");
    msg->textSet = charset::kUtf8;
    msg->body = "Текст\r";
    QVERIFY(msg->Save(general, true, GlobalSettings().kludgeDefaults));

    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    CPersonalMail* mail = m_frame->PersonalMail();
    QTRY_VERIFY(!mail->Scanning());
    QVERIFY(m_frame->SendCommand(cmd::kPersonalMail));
    QTreeWidget* list = mail->Window()->List();
    bool found = false;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        found = found || (list->topLevelItem(i)->text(1) == QStringLiteral("Ёжик") &&
                          list->topLevelItem(i)->text(3) == QStringLiteral("Привет из UTF-8"));
    QVERIFY(found);
}

QTEST_MAIN(PersonalMailTest)
#include "PersonalMailTest.moc"
