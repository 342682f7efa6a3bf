// The main window over a small point setup: areas, the message list, the viewer, the read mark
// and the read confirmation, the navigation commands, key bindings and the saved layout.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QMessageBox>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>

#include "AppFixture.h"
#include "MainWindowStart.h"
#include "FaultInjection.h"
#include "RawJam.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/FaultReport.h"
#include "app/FirstStart.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/MsgViewer.h"
#include "app/ProgramSettings.h"
#include "config/MessageStrings.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"
#include "framework/CommandMenu.h"
#include "framework/Splitter.h"
#include "platform/File.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "model/LastReadMark.h"
#include "platform/ProfileFile.h"
#include "textview/TextWnd.h"

// Closes every message box that comes up while it lives (also inside a destructor's box), keeping
// the text of the last one.
class TMessageBoxCloser {
public:
    TMessageBoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                box->accept();
            }
        });
        m_timer.start(10);
    }
    QString text;

private:
    QTimer m_timer;
};

class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void startsWithAreasAndNoCurrentArea();
    void appliesTheSavedLayoutAndKeepsItOnResize();
    void selectingAnAreaShowsItsMessages();
    void selectsTheLastReadRow_data();
    void selectsTheLastReadRow();
    void emptyAreaClearsTheList();
    void showsHeaderAndText();
    void togglesKludgesHiddenLinesAndCodePage();
    void saysWhenTheTextIsMissing();
    void marksReadAndConfirmsOnce();
    void readOnlyAreaIsShownAndLeftAsItIs();
    void ownMessageAskingForAReceiptGetsNone();
    void localMessageToOurselvesGetsReceived();
    void navigationCommandsAndTheirEnabling();
    void replyChainBox();
    void keyBindingsReachTheirCommands();
    void reboundKeyFromTheSettingsFile();
    void rescanKeepsTheSelectionInRange();
    void templateMenu();
    void storesLastReadAndSplittersAtExit();
    void readingFaultsNameTheirFileInTheStatusBarAndTheLog();
    void settingsFaultsAreShownAtStartAndAtExit();
    void flatLookKeepsTheMenuAndBars();
    void enterOpensTheRow();
    void sortingAgainKeepsTheRow();
    void screenshotOfTheDemoSetup();
    void handEditOfTheSettingsFileSurvivesRescanAndExit();
    void unavailableAreaIsShownWithItsReason();
    void popupMenuDisablesWhatCannotRun();
    void shiftClickShowsTheClickedRow();
    void viewerShowsKludgesWithAtSignsDateAndAttributes();
    void rescanKeepsTheCurrentAreaByTag();
    void areaListWithTheFocusWalksItself();
    void listFollowsTheTosser();
    void windowAndToolPostingAtOnceGetDistinctMsgIds();
    void readingATossedJamBaseLeavesItsHeadersInPlace();
    void threadsFollowKludgesOnTheRealBase();
    void spaceReadsOnThroughAreas();
    void hidingAreasWithoutNewMailIsSaved();
    void firstStartLaysOutInProportion();
    void columnsStretchAndAreRemembered();
    void newMailOfAreasNotOpenedStaysNewAfterARestart();

private:
    /// With `shippedFiles` the program's strings file and templates are installed first, as at a
    /// real start.
    /// `beforeLoad`, when given, runs after the setup is built and before the program loads it.
    void Start(const std::string& extraIni = {}, int lastRead = -1, bool cool = false, bool shippedFiles = false,
               const std::function<void()>& beforeLoad = {});
    void Close();
    int AreaRow(const char* tag) const;
    void OpenArea(const char* tag);
    CChildSplitter* Splitter() const { return m_frame->ChildWnd()->Splitter(); }
    CMsgList* MsgList() const { return Splitter()->MsgList(); }
    CEchoList* EchoList() const { return Splitter()->EchoList(); }
    CMsgViewer* Viewer() const { return m_frame->ChildWnd()->Viewer(); }
    // The viewer's text is in the display code page: CP866 with UseDos, else CP1251.
    QString ViewerText() const
    {
        return framework::FromCodePage(Viewer()->Text(), GlobalSettings().editor.useDos ? 25 : 14);
    }
    QString StatusText() const { return m_frame->statusBar()->currentMessage(); }
    QString Cell(int row, int column) const
    {
        return MsgList()->model()->index(row, column).data(Qt::DisplayRole).toString();
    }

    // Every test drives the two item models under Qt's model checker.
    void WatchModels();

    std::unique_ptr<TAppFixture> m_fixture;
    QPointer<CMainFrame> m_frame;
    std::unique_ptr<QAbstractItemModelTester> m_areaModelTester;
    std::unique_ptr<QAbstractItemModelTester> m_messageModelTester;
};

void MainFrameTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void MainFrameTest::Start(const std::string& extraIni, int lastRead, bool cool, bool shippedFiles,
                          const std::function<void()>& beforeLoad)
{
    m_fixture = std::make_unique<TAppFixture>(extraIni, lastRead, cool);
    if (shippedFiles)
        QVERIFY(InstallShippedFiles(m_fixture->Dir()).empty());
    if (beforeLoad)
        beforeLoad();
    m_frame = ShowMainWindow(m_fixture->Dir(), QSize(1100, 750));
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    WatchModels();
}

void MainFrameTest::WatchModels()
{
    using Mode = QAbstractItemModelTester::FailureReportingMode;
    m_areaModelTester = std::make_unique<QAbstractItemModelTester>(EchoList()->model(), Mode::QtTest);
    m_messageModelTester = std::make_unique<QAbstractItemModelTester>(MsgList()->model(), Mode::QtTest);
}

void MainFrameTest::Close()
{
    m_areaModelTester.reset();
    m_messageModelTester.reset();
    if (m_frame)
        m_frame->close();
    QTRY_VERIFY(m_frame.isNull());
}

void MainFrameTest::cleanup()
{
    Close();
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

int MainFrameTest::AreaRow(const char* tag) const
{
    const TSettings& s = GlobalSettings();
    for (size_t i = 0; i < s.AreaCount(); ++i)
        if (s.areas[i]->Tag() == tag)
            return int(i);
    return -1;
}

void MainFrameTest::OpenArea(const char* tag)
{
    const int row = AreaRow(tag);
    QVERIFY(row >= 0);
    EchoList()->SelectOnly(row);
    QCOMPARE(MsgList()->Area(), GlobalSettings().areas[size_t(row)].get());
}

void MainFrameTest::startsWithAreasAndNoCurrentArea()
{
    Start();
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Lorvanta"));
    QCOMPARE(EchoList()->RowCount(), 3);
    QVERIFY(AreaRow("SU.GENERAL") >= 0 && AreaRow("RU.EMPTY") >= 0 && AreaRow("NETMAIL") >= 0);
    QCOMPARE(EchoList()->model()->index(AreaRow("SU.GENERAL"), 1).data().toString(), QStringLiteral("General talk"));
    QCOMPARE(MsgList()->RowCount(), 0);
    QCOMPARE(m_frame->ChainList()->count(), 0);
    QVERIFY(!m_frame->CommandState(cmd::kGoChain).enabled);
    QVERIFY(!m_frame->CommandState(cmd::kFirstMessage).enabled);
    QVERIFY(m_frame->CommandState(cmd::kFirstArea).enabled);
    QVERIFY(m_frame->CommandState(cmd::kRescan).enabled);

    // Menu 128: five menus; the key texts of the bindings stand after a tab.
    const QList<QAction*> menus = m_frame->MainMenuBar()->actions();
    QCOMPARE(menus.size(), 5);
    QCOMPARE(menus[0]->text(), QStringLiteral("&Сообщение"));
    QCOMPARE(menus[4]->text(), QStringLiteral("&?"));
    QAction* reply = m_frame->findChild<QAction*>(QStringLiteral("cmd32775"));
    QVERIFY(reply);
    QCOMPARE(reply->text(), QStringLiteral("&Ответ\tQ"));
    QAction* kludges = m_frame->findChild<QAction*>(QStringLiteral("cmd32771"));
    QCOMPARE(kludges->text(), QStringLiteral("&Клуджи\tK"));
    // The tool bar: five buttons, the chain box, about, help and "go".
    QList<unsigned> ids;
    for (QAction* a : m_frame->ToolBar()->actions())
        if (unsigned id = framework::CommandIdOf(a))
            ids.push_back(id);
    QCOMPARE(ids, (QList<unsigned>{32774, 32776, 32775, 32777, 32782, 57664, 32813, 101}));
    QVERIFY(m_frame->ChainList()->isVisible());
}

void MainFrameTest::appliesTheSavedLayoutAndKeepsItOnResize()
{
    Start();
    // The saved layout is applied once per process, at the first real resize.
    QVERIFY(CChildWnd::LayoutApplied());
    const int vert = Splitter()->BarPosition();
    const int horz = m_frame->ChildWnd()->BarPosition();
    m_frame->resize(900, 600);
    QTRY_COMPARE(m_frame->ChildWnd()->width(), m_frame->centralWidget()->width());
    QCOMPARE(Splitter()->BarPosition(), vert);
    QCOMPARE(m_frame->ChildWnd()->BarPosition(), horz);
}

void MainFrameTest::selectingAnAreaShowsItsMessages()
{
    Start();
    TEchoArea* general = GlobalSettings().areas[size_t(AreaRow("SU.GENERAL"))].get();
    QVERIFY(general->NewCount() > 0);
    OpenArea("SU.GENERAL");
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Lorvanta - SU.GENERAL"));
    QCOMPARE(general->NewCount(), 0);
    QCOMPARE(MsgList()->RowCount(), TAppFixture::kGeneralCount);
    QCOMPARE(MsgList()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("№"));
    QCOMPARE(Cell(0, CMsgListModel::kNumber), QStringLiteral("1"));
    QCOMPARE(Cell(0, CMsgListModel::kFrom), QStringLiteral("Alice"));
    QCOMPARE(Cell(0, CMsgListModel::kTo), QStringLiteral("All"));
    QCOMPARE(Cell(0, CMsgListModel::kSubject), QStringLiteral("Hello"));
    QCOMPARE(Cell(0, CMsgListModel::kSize), QStringLiteral("1023"));
    QCOMPARE(Cell(1, CMsgListModel::kSize), QStringLiteral("1.50 k"));
    QCOMPARE(Cell(1, CMsgListModel::kFrom), QString::fromLatin1(TAppFixture::kUser));
    QVERIFY(Cell(0, CMsgListModel::kWritten).contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} "))));
    // Nothing was stored: row 0 is selected and shown, and the message list has the focus.
    QCOMPARE(MsgList()->FirstSelectedRow(), 0);
    QCOMPARE(Viewer()->Header()->Subject()->text(), QStringLiteral("Hello"));
    QTRY_VERIFY(MsgList()->hasFocus());
}

void MainFrameTest::selectsTheLastReadRow_data()
{
    QTest::addColumn<int>("stored");  // -1: a raw value beyond every message id
    QTest::addColumn<int>("row");
    QTest::newRow("message 3") << 2 << 2;
    QTest::newRow("last message") << 3 << 3;
    QTest::newRow("beyond the last message") << -1 << 3;
}

void MainFrameTest::selectsTheLastReadRow()
{
    QFETCH(int, stored);
    QFETCH(int, row);
    m_fixture = std::make_unique<TAppFixture>(std::string(), stored >= 0 ? stored : -1);
    if (stored < 0) {
        TAreaRecord record;
        record.tag = "SU.GENERAL";
        record.path = m_fixture->GeneralBase();
        record.flags = kMbOpenSquish | kMbOpenEcho;
        TEchoAreaPtr area = MakeEchoArea(record);
        area->SetLastRead(TAppFixture::kUser, 500000);
    }
    const std::string dir = m_fixture->Dir();
    LoadProgramSettings(dir);
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    WatchModels();
    OpenArea("SU.GENERAL");
    QCOMPARE(MsgList()->FirstSelectedRow(), row);
}

void MainFrameTest::emptyAreaClearsTheList()
{
    Start();
    OpenArea("SU.GENERAL");
    QVERIFY(m_frame->ChainList()->count() > 0);
    OpenArea("RU.EMPTY");
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Lorvanta - RU.EMPTY"));
    QCOMPARE(MsgList()->RowCount(), 0);
    QCOMPARE(m_frame->ChainList()->count(), 0);
    QCOMPARE(Viewer()->Header()->From()->text(), QString());
    QVERIFY(!m_frame->CommandState(cmd::kFirstMessage).enabled);
}

void MainFrameTest::showsHeaderAndText()
{
    Start();
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(3, true);
    QCOMPARE(MsgList()->FirstSelectedRow(), 3);
    QCOMPARE(Viewer()->Header()->From()->text(), QStringLiteral("Dave (2:5020/9.0)"));
    QCOMPARE(Viewer()->Header()->To()->text(), QStringLiteral("All"));  // echomail: no address
    QCOMPARE(Viewer()->Header()->Subject()->text(), QStringLiteral("Code pages"));
    const QString text = ViewerText();
    QVERIFY2(text.startsWith(QStringLiteral("Line one\r\nПривет cp866\r\n")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("MSGID")));
    QVERIFY(!text.contains(QStringLiteral("SEEN-BY")));
    QCOMPARE(Viewer()->TextWnd()->CaretPosition(), TextPos(0, 0));

    // Netmail shows the addressee with the address.
    OpenArea("NETMAIL");
    QCOMPARE(Viewer()->Header()->To()->text(), QStringLiteral("Test User (2:5020/1.0)"));
    QCOMPARE(ViewerText(), QStringLiteral("Remember the milk.\r\n"));
}

void MainFrameTest::togglesKludgesHiddenLinesAndCodePage()
{
    Start();
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(3, true);
    QVERIFY(m_frame->SendCommand(cmd::kKludges));
    QVERIFY(m_frame->CommandState(cmd::kKludges).checked);
    QString text = ViewerText();
    QVERIFY2(text.contains(QStringLiteral("MSGID: ")), qPrintable(text));
    QVERIFY(text.indexOf(QStringLiteral("MSGID")) < text.indexOf(QStringLiteral("Line one")));
    QVERIFY(!text.contains(QStringLiteral("SEEN-BY")));

    QVERIFY(m_frame->SendCommand(cmd::kHiddenLines));
    text = ViewerText();
    QVERIFY(text.contains(QStringLiteral("SEEN-BY: 5020/1 9")));
    QVERIFY(text.indexOf(QStringLiteral("SEEN-BY")) > text.indexOf(QStringLiteral("koi8")));
    QVERIFY(m_frame->SendCommand(cmd::kKludges));
    QVERIFY(m_frame->SendCommand(cmd::kHiddenLines));
    QVERIFY(!ViewerText().contains(QStringLiteral("SEEN-BY")));

    // KOI8-R: the third line becomes readable, the CP866 one does not.
    QVERIFY(m_frame->SendCommand(32878));
    QCOMPARE(GlobalSettings().charset, 22);
    text = ViewerText();
    QVERIFY2(text.contains(QStringLiteral("Привет koi8")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Привет cp866")));
    const framework::TCmdUI koi = m_frame->CommandState(32878);
    QVERIFY(koi.enabled && koi.radio && koi.checked);
    QVERIFY(!m_frame->CommandState(32877).checked);
    QVERIFY(m_frame->SendCommand(32877));
    QVERIFY(ViewerText().contains(QStringLiteral("Привет cp866")));
}

void MainFrameTest::saysWhenTheTextIsMissing()
{
    // A message of a JAM base without its text file, as the model gives it.
    Start();
    TEchoMessage msg;
    CopyField(msg.header.fromName, sizeof msg.header.fromName, "Mithgol the Webmaster");
    msg.kludges = {{"MSGID", "2:5063/88 4b0a5cf3"}};
    msg.tail = "SEEN-BY: 5020/715 830\r\x01PATH: 5030/830\r";
    msg.textMissing = true;
    const QString notice = QStringLiteral("[Текста этого сообщения нет в базе: файл текстов отсутствует или обрезан.]");
    Viewer()->ShowMessage(&msg, false, false);
    QCOMPARE(ViewerText(), notice + QStringLiteral("\r\n"));
    Viewer()->ShowMessage(&msg, true, true);
    const QString all = ViewerText();
    QVERIFY2(all.indexOf(QStringLiteral("MSGID: 2:5063/88")) < all.indexOf(notice), qPrintable(all));
    QVERIFY2(all.indexOf(notice) < all.indexOf(QStringLiteral("SEEN-BY: 5020/715 830")), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("PATH: 5030/830")));
    // A message whose text is there shows no notice.
    msg.textMissing = false;
    msg.body = "Hi\r";
    Viewer()->ShowMessage(&msg, false, false);
    QCOMPARE(ViewerText(), QStringLiteral("Hi\r\n"));
}

void MainFrameTest::marksReadAndConfirmsOnce()
{
    Start();
    TEchoArea* general = GlobalSettings().areas[size_t(AreaRow("SU.GENERAL"))].get();
    OpenArea("SU.GENERAL");
    QVERIFY(!general->ReadMark(general->ReadHeader(3)));
    Splitter()->ShowMessage(2, true);
    QVERIFY(general->ReadMark(general->ReadHeader(3)));
    // One confirmation, to Carol at her address, and the list grew by its row.
    QCOMPARE(int(general->MessageCount()), TAppFixture::kGeneralCount + 1);
    QCOMPARE(MsgList()->RowCount(), TAppFixture::kGeneralCount + 1);
    const MbHeader confirmation = general->ReadHeader(uint32_t(TAppFixture::kGeneralCount + 1));
    QCOMPARE(QString::fromLatin1(confirmation.toName), QStringLiteral("Carol"));
    QCOMPARE(confirmation.destAddr, (TFidoAddr{2, 5020, 2, 0}));
    // Shown again (it is read now): no second confirmation.
    Splitter()->ShowMessage(0, true);
    Splitter()->ShowMessage(2, true);
    QCOMPARE(int(general->MessageCount()), TAppFixture::kGeneralCount + 1);
    // Rows shown once are marked read, the others are not.
    QVERIFY(general->ReadMark(general->ReadHeader(1)));
    QVERIFY(!general->ReadMark(general->ReadHeader(4)));
}

namespace {

// The files of the setup's bases refuse writing, as another user's files do.
int OpenRefusingBases(const char* path, int flags, mode_t mode)
{
    if ((flags & (O_WRONLY | O_RDWR)) && std::strstr(path, "bases/")) {
        errno = EACCES;
        return -1;
    }
    return platform::DefaultSyscalls().open(path, flags, mode);
}

}  // namespace

void MainFrameTest::readOnlyAreaIsShownAndLeftAsItIs()
{
    struct TRestore {
        ~TRestore() { platform::Syscalls() = platform::DefaultSyscalls(); }
    } restore;
    Start({}, -1, false, false, [] { platform::Syscalls().open = OpenRefusingBases; });
    const std::string before = testsupport::ReadFileBytes(m_fixture->GeneralBase() + ".sqd");
    TEchoArea* general = GlobalSettings().areas[size_t(AreaRow("SU.GENERAL"))].get();
    OpenArea("SU.GENERAL");
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Lorvanta - SU.GENERAL (только чтение)"));
    QCOMPARE(MsgList()->RowCount(), TAppFixture::kGeneralCount);
    // Message 3 asks for a receipt: shown, but neither marked read nor answered.
    Splitter()->ShowMessage(2, true);
    QVERIFY(ViewerText().size() > 0);
    QVERIFY(!general->ReadMark(general->ReadHeader(3)));
    QCOMPARE(int(general->MessageCount()), TAppFixture::kGeneralCount);
    QCOMPARE(testsupport::ReadFileBytes(m_fixture->GeneralBase() + ".sqd"), before);
    // Nothing that would change the area is offered; copying out of it is.
    QVERIFY(!m_frame->CommandState(cmd::kDelete).enabled);
    QVERIFY(!m_frame->CommandState(cmd::kMove).enabled);
    QVERIFY(!m_frame->CommandState(cmd::kMarkRead).enabled);
    QVERIFY(m_frame->CommandState(cmd::kCopy).enabled);
    OpenArea("NETMAIL");
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Lorvanta - NETMAIL"));
}

void MainFrameTest::ownMessageAskingForAReceiptGetsNone()
{
    Start();
    TEchoArea* general = GlobalSettings().areas[size_t(AreaRow("SU.GENERAL"))].get();
    // What the editor saves and the main window then shows: our own message, asking for a receipt.
    std::unique_ptr<TEchoMessage> mine = general->NewMessage(TAppFixture::kUser, TAppFixture::kAddress, {TAppFixture::kAddress});
    std::snprintf(mine->header.toName, sizeof mine->header.toName, "%s", "Alice");
    std::snprintf(mine->header.subject, sizeof mine->header.subject, "%s", "Did it arrive?");
    mine->header.attributes = kAttrLoc | kAttrRrq;
    mine->body = "Tell me when you read it.\r";
    QVERIFY(mine->Save(general, true, GlobalSettings().kludgeDefaults));
    const int count = int(general->MessageCount());
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(count - 1, true);
    QVERIFY(general->ReadMark(general->ReadHeader(uint32_t(count))));
    QCOMPARE(int(general->MessageCount()), count);
}

void MainFrameTest::localMessageToOurselvesGetsReceived()
{
    Start();
    TEchoArea* netmail = GlobalSettings().areas[size_t(AreaRow("NETMAIL"))].get();
    QVERIFY(!(netmail->ReadHeader(1).attributes & kAttrRcd));
    OpenArea("NETMAIL");
    const MbHeader h = netmail->ReadHeader(1);
    QVERIFY(h.attributes & kAttrRcd);
    QVERIFY(netmail->ReadMark(h));
}

void MainFrameTest::navigationCommandsAndTheirEnabling()
{
    Start();
    const int general = AreaRow("SU.GENERAL");
    OpenArea("SU.GENERAL");
    // Showing message 3 writes its read confirmation: the list grows by a row on the way.
    const int last = -1;  // the last row at that moment
    struct Step {
        unsigned command;
        bool enabled;
        int rowAfter;
    };
    // From row 0: the steps in order, each with its enabling and the row it leaves selected.
    const Step steps[] = {
        {cmd::kPrevMessage, false, 0}, {cmd::kMessagePageUp, false, 0}, {cmd::kNextMessage, true, 1},
        {cmd::kLastMessage, true, last}, {cmd::kNextMessage, false, last}, {cmd::kMessagePageDown, false, last},
        {cmd::kPrevMessage, true, TAppFixture::kGeneralCount - 2}, {cmd::kFirstMessage, true, 0},
        {cmd::kMessagePageDown, true, last},
        {cmd::kMessagePageUp, true, 0},
    };
    for (const Step& s : steps) {
        QCOMPARE(m_frame->CommandState(s.command).enabled, s.enabled);
        m_frame->SendCommand(s.command);
        const int expected = s.rowAfter == last ? MsgList()->RowCount() - 1 : s.rowAfter;
        QCOMPARE(MsgList()->FirstSelectedRow(), expected);
        QCOMPARE(Viewer()->Header()->Subject()->text(), Cell(expected, CMsgListModel::kSubject));
    }
    // Along the reply chain: 1 is answered by 2.
    QVERIFY(m_frame->SendCommand(cmd::kNextInChain));
    QCOMPARE(MsgList()->FirstSelectedRow(), 1);
    QVERIFY(m_frame->SendCommand(cmd::kPrevInChain));
    QCOMPARE(MsgList()->FirstSelectedRow(), 0);
    QVERIFY(m_frame->SendCommand(cmd::kPrevInChain));  // no parent: nowhere to go
    QCOMPARE(MsgList()->FirstSelectedRow(), 0);

    // The viewer's text commands are always on.
    for (unsigned id : {cmd::kTextLineUp, cmd::kTextLineDown, cmd::kTextPageUp, cmd::kTextPageDown, cmd::kTextStart,
                        cmd::kTextEnd})
        QVERIFY(m_frame->CommandState(id).enabled);
    QVERIFY(m_frame->SendCommand(cmd::kTextEnd));
    QVERIFY(Viewer()->TextWnd()->CaretPosition().y > 0);
    QVERIFY(m_frame->SendCommand(cmd::kTextStart));
    QCOMPARE(Viewer()->TextWnd()->CaretPosition(), TextPos(0, 0));

    // Areas: moving stores the mark of the area left and makes the next one current.
    Splitter()->ShowMessage(2, true);
    QCOMPARE(m_frame->CommandState(cmd::kPrevArea).enabled, general > 0);
    QVERIFY(m_frame->SendCommand(cmd::kFirstArea));
    QCOMPARE(EchoList()->SelectedRow(), 0);
    QVERIFY(!m_frame->CommandState(cmd::kPrevArea).enabled);
    QVERIFY(!m_frame->CommandState(cmd::kAreaPageUp).enabled);
    QVERIFY(m_frame->SendCommand(cmd::kNextArea));
    QCOMPARE(EchoList()->SelectedRow(), 1);
    QCOMPARE(MsgList()->Area(), GlobalSettings().areas[1].get());
    QVERIFY(m_frame->SendCommand(cmd::kLastArea));
    QCOMPARE(EchoList()->SelectedRow(), 2);
    QVERIFY(!m_frame->CommandState(cmd::kNextArea).enabled);
    QVERIFY(m_frame->SendCommand(cmd::kAreaPageUp));
    QCOMPARE(EchoList()->SelectedRow(), 0);
    TEchoArea* area = GlobalSettings().areas[size_t(general)].get();
    QCOMPARE(LastReadPosition(*area, TAppFixture::kUser), 2u);
}

void MainFrameTest::replyChainBox()
{
    Start();
    OpenArea("SU.GENERAL");
    CMainFrame::CChainList* chain = m_frame->ChainList();
    QCOMPARE(chain->count(), 1);
    QCOMPARE(chain->itemText(0), QStringLiteral("> 2"));
    QCOMPARE(chain->itemData(0).toInt(), 2);
    QVERIFY(m_frame->CommandState(cmd::kGoChain).enabled);
    QVERIFY(m_frame->SendCommand(cmd::kGoChain));
    QCOMPARE(MsgList()->FirstSelectedRow(), 1);
    QCOMPARE(chain->count(), 1);
    QCOMPARE(chain->itemText(0), QStringLiteral("< 1"));
    Splitter()->ShowMessage(3, true);
    QCOMPARE(chain->count(), 0);
    QVERIFY(!m_frame->CommandState(cmd::kGoChain).enabled);
}

void MainFrameTest::keyBindingsReachTheirCommands()
{
    Start();
    OpenArea("SU.GENERAL");
    MsgList()->setFocus();
    QTRY_VERIFY(MsgList()->hasFocus());
    // The message list: navigation first (Down: next message), then the main table (K: kludges).
    QTest::keyClick(MsgList(), Qt::Key_Down);
    QCOMPARE(MsgList()->FirstSelectedRow(), 1);
    QTest::keyClick(MsgList(), Qt::Key_End);
    QCOMPARE(MsgList()->FirstSelectedRow(), TAppFixture::kGeneralCount - 1);
    QTest::keyClick(MsgList(), Qt::Key_K);
    QVERIFY(Splitter()->ShowKludges());
    // The Russian layout reaches the same key.
    QKeyEvent cyrillic(QEvent::KeyPress, 0x041B, Qt::NoModifier, QStringLiteral("л"));  // on the K key
    QApplication::sendEvent(MsgList(), &cyrillic);
    QVERIFY(!Splitter()->ShowKludges());
    QTest::keyClick(MsgList(), Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(EchoList()->SelectedRow(), 0);

    // The viewer's header tries the navigation table.
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(0, true);
    QLineEdit* subject = Viewer()->Header()->Subject();
    subject->setFocus();
    QTRY_VERIFY(subject->hasFocus());
    const int before = MsgList()->FirstSelectedRow();
    QTest::keyClick(subject, Qt::Key_Down);
    QCOMPARE(MsgList()->FirstSelectedRow(), before + 1);

    // The viewer's text only the main table: Down scrolls the text, it does not change messages.
    CTextWnd* text = Viewer()->TextWnd();
    text->setFocus();
    QTRY_VERIFY(text->hasFocus());
    const int row = MsgList()->FirstSelectedRow();
    QTest::keyClick(text, Qt::Key_Down);
    QCOMPARE(MsgList()->FirstSelectedRow(), row);
    QTest::keyClick(text, Qt::Key_K);
    QVERIFY(Splitter()->ShowKludges());

    // The chain box tries both tables.
    m_frame->ChainList()->setFocus();
    QTRY_VERIFY(m_frame->ChainList()->hasFocus());
    QTest::keyClick(m_frame->ChainList(), Qt::Key_Home);
    QCOMPARE(MsgList()->FirstSelectedRow(), 0);
}

void MainFrameTest::reboundKeyFromTheSettingsFile()
{
    // Kludges on L instead of K (76 = 'L'), next message on Space (32 + 0 * 65536).
    Start("[Keys]\nKey32771=76\nKey32897=32\n");
    OpenArea("SU.GENERAL");
    MsgList()->setFocus();
    QTRY_VERIFY(MsgList()->hasFocus());
    QTest::keyClick(MsgList(), Qt::Key_K);
    QVERIFY(!Splitter()->ShowKludges());
    QTest::keyClick(MsgList(), Qt::Key_L);
    QVERIFY(Splitter()->ShowKludges());
    QCOMPARE(m_frame->findChild<QAction*>(QStringLiteral("cmd32771"))->text(), QStringLiteral("&Клуджи\tL"));
    QTest::keyClick(MsgList(), Qt::Key_Space);
    QCOMPARE(MsgList()->FirstSelectedRow(), 1);
}

void MainFrameTest::rescanKeepsTheSelectionInRange()
{
    Start();
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(3, true);
    // The configuration loses two of its three areas.
    const std::string cfg = m_fixture->Dir() + "/hpt.cfg";
    testsupport::WriteFileBytes(cfg, "EchoArea SU.GENERAL " + m_fixture->GeneralBase() + " -b Squish\n");
    QVERIFY(m_frame->SendCommand(cmd::kRescan));
    QCOMPARE(EchoList()->RowCount(), 1);
    QCOMPARE(EchoList()->SelectedRow(), 0);
    QCOMPARE(MsgList()->Area(), GlobalSettings().areas[0].get());
    QCOMPARE(MsgList()->RowCount(), TAppFixture::kGeneralCount);
    // The reading position survived the new area objects.
    QCOMPARE(MsgList()->FirstSelectedRow(), 3);
    // No areas at all: none is current, and the list tells how to get some.
    testsupport::WriteFileBytes(cfg, "");
    QVERIFY(m_frame->SendCommand(cmd::kRescan));
    QCOMPARE(EchoList()->RowCount(), 0);
    QVERIFY(MsgList()->Area() == nullptr);
    QCOMPARE(MsgList()->RowCount(), 0);
}

void MainFrameTest::templateMenu()
{
    Start("[Templates]\nExtraTemplates=2\nTemplate1=Thanks\nTemplate2=Welcome\n");
    QMenu* templates = m_frame->findChild<QMenu*>(QStringLiteral("menuTemplates"));
    QVERIFY(templates);
    QVERIFY(templates->menuAction()->isEnabled());
    const QList<QAction*> items = templates->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(framework::CommandIdOf(items[0]), 5006u);
    QCOMPARE(framework::CommandIdOf(items[1]), 5007u);
    QCOMPARE(items[0]->text(), QStringLiteral("Thanks"));
    // Back to the six standard ones: empty and grayed.
    GlobalSettings().templates.resize(6);
    m_frame->SettingsChanged(3, 0);
    QCOMPARE(templates->actions().size(), 0);
    QVERIFY(!templates->menuAction()->isEnabled());
}

void MainFrameTest::storesLastReadAndSplittersAtExit()
{
    Start();
    const int vert = GlobalSettings().vertSplitter;
    const int horz = GlobalSettings().horzSplitter;
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(3, true);
    // Drag the inner bar 30 pixels to the right.
    QWidget* handle = Splitter()->handle(1);
    const QPoint grip = handle->rect().center();
    const QPointF start = handle->mapToGlobal(QPointF(grip));
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    const QPointF to = start + QPointF(30, 0);
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(to), to, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(to).toPoint());
    const std::string ini = m_fixture->Ini();
    const std::string base = m_fixture->GeneralBase();
    Close();

    platform::ProfileFile file(ini);
    QCOMPARE(int(file.Load()), int(platform::ProfileFile::LoadStatus::Read));
    QCOMPARE(file.ReadInt("Layout", "VertSplitter", 0), vert + 30);
    QCOMPARE(file.ReadInt("Layout", "HorzSplitter", 0), horz);
    QCOMPARE(file.ReadInt("NewMessages", "SU.GENERAL", -1), TAppFixture::kGeneralCount);
    // The nodelist index loaded at start (there was none: it is empty) is written back.
    QCOMPARE(platform::FileSizeOf(GlobalSettings().nodelist.ndlPath), int64_t(26));
    // The mark is the id of message 4, which another reader finds in the .sql file.
    TAreaRecord record;
    record.tag = "SU.GENERAL";
    record.path = base;
    record.flags = kMbOpenSquish | kMbOpenEcho;
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    TEchoAreaPtr area = MakeEchoArea(record);
    QCOMPARE(uint32_t(area->LastRead(TAppFixture::kUser)), MbNumberToId(area->Base(), 4));
    QCOMPARE(LastReadPosition(*area, TAppFixture::kUser), 3u);
}

void MainFrameTest::readingFaultsNameTheirFileInTheStatusBarAndTheLog()
{
    Start({}, -1, false, true);
    // A message file gone since the area was opened.
    QVERIFY(QFile::remove(QString::fromStdString(m_fixture->Dir() + "/netmail/1.msg")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "^Не удалось прочитать сообщение 1 области NETMAIL \\(.*/netmail/\\)\\.$")));
    OpenArea("NETMAIL");
    QVERIFY2(StatusText().startsWith(QStringLiteral("Не удалось прочитать сообщение 1 области NETMAIL")),
             qPrintable(StatusText()));

    // Message 3 is unread and asks for a receipt; nothing can be written.
    OpenArea("SU.GENERAL");
    const QString base = QString::fromStdString(m_fixture->GeneralBase());
    {
        testsupport::FaultInjector failWrites(1, true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^Не удалось отметить сообщение 3 области SU.GENERAL как прочитанное: база .*/sugeneral не записана\\.$")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^Не удалось записать подтверждение о прочтении сообщения 3 в область SU.GENERAL \\(.*/sugeneral\\)\\.$")));
        Splitter()->ShowMessage(2, true);
        QVERIFY(ViewerText().contains(QStringLiteral("Did you get this?")));  // shown all the same
        QVERIFY(StatusText().contains(base));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^Не удалось сохранить последнее прочитанное сообщение области SU.GENERAL в файл .*/sugeneral\\.sql\\.$")));
        Splitter()->SaveLastRead();
        QVERIFY(StatusText().contains(base + QStringLiteral(".sql")));
        QVERIFY(failWrites.Fired());
    }
    // Stored again once the file can be written: the fault is not told again.
    m_frame->statusBar()->clearMessage();
    Splitter()->SaveLastRead();
    QCOMPARE(StatusText(), QString());
}

void MainFrameTest::settingsFaultsAreShownAtStartAndAtExit()
{
    Start({}, -1, false, true);
    const QString ini = QString::fromStdString(m_fixture->Ini());
    // A settings file that cannot be read, and a shipped file that could not be installed.
    TProgramStartResult start;
    start.settings.settingsFile = platform::ProfileFile::LoadStatus::Unreadable;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Не удалось прочитать файл настроек .*/lorvanta\\.ini\\.")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Не удалось создать файл /nowhere/new\\.tpl\\.$")));
    const std::vector<std::string> faults = StartFaults(start, GlobalMessageStrings(), {"/nowhere/new.tpl"});
    QCOMPARE(faults.size(), size_t(2));
    {
        TMessageBoxCloser boxes;
        m_frame->ShowStartFaults(faults);
        QVERIFY2(boxes.text.startsWith(QStringLiteral("Не удалось прочитать файл настроек ") + ini), qPrintable(boxes.text));
        QVERIFY(boxes.text.endsWith(QStringLiteral("Не удалось создать файл /nowhere/new.tpl.")));
    }
    // A settings file that is only missing (a first start) is no fault.
    QVERIFY(StartFaults(TProgramStartResult{}, GlobalMessageStrings(), {}).empty());

    // At exit the settings file is named among the files that could not be written, and kept.
    const QByteArray before = [&ini] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The file is followed by the system's reason.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Не удалось записать при выходе:\n.*/lorvanta\\.ini: Input/output error\n")));
    {
        testsupport::FaultInjector failWrites(1, true);
        TMessageBoxCloser boxes;
        Close();
        QVERIFY2(boxes.text.startsWith(QStringLiteral("Не удалось записать при выходе:\n") + ini), qPrintable(boxes.text));
    }
    QFile after(ini);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void MainFrameTest::flatLookKeepsTheMenuAndBars()
{
    Start({}, -1, true);
    QVERIFY(GlobalSettings().coolActive);
    QMenuBar* bar = m_frame->MainMenuBar();
    QCOMPARE(bar->objectName(), QStringLiteral("id59398"));
    QVERIFY(bar->style() != QApplication::style());
    QCOMPARE(m_frame->ToolBar()->style(), bar->style());
    QCOMPARE(bar->actions().size(), 5);
    // The same commands, the same routing.
    OpenArea("SU.GENERAL");
    QMenu* view = bar->findChild<QMenu*>(QStringLiteral("menuView"));
    QVERIFY(view);
    QAction* kludges = m_frame->findChild<QAction*>(QStringLiteral("cmd32771"));
    kludges->trigger();
    QVERIFY(Splitter()->ShowKludges());
    const QString folder = QStringLiteral(LV_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_frame->grab().save(folder + QStringLiteral("/main-window-flat.png")));
}

void MainFrameTest::enterOpensTheRow()
{
    Start();
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(1, true);
    QSignalSpy opened(Splitter(), &CChildSplitter::msgListDblClick);
    MsgList()->setFocus();
    QTRY_VERIFY(MsgList()->hasFocus());
    QTest::keyClick(MsgList(), Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toInt(), 1);
    // Typing a letter does not jump to a row ("A" has no binding).
    QTest::keyClick(MsgList(), Qt::Key_A);
    QCOMPARE(MsgList()->FirstSelectedRow(), 1);
}

void MainFrameTest::sortingAgainKeepsTheRow()
{
    Start();
    TSettings& s = GlobalSettings();
    s.areaSortRules = {1};  // by tag
    m_frame->SettingsChanged(4, 1);
    QCOMPARE(QString::fromStdString(s.areas[0]->Tag()), QStringLiteral("NETMAIL"));
    EchoList()->SelectOnly(0);
    s.areaSortRules = {-1};  // by tag, the other way round
    m_frame->SettingsChanged(4, 1);
    QCOMPARE(QString::fromStdString(s.areas[0]->Tag()), QStringLiteral("SU.GENERAL"));
    // The row stays; the area in it is now another one, and it is current.
    QCOMPARE(EchoList()->SelectedRow(), 0);
    QCOMPARE(MsgList()->Area(), s.areas[0].get());
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Lorvanta - SU.GENERAL"));
    QCOMPARE(EchoList()->model()->index(0, 0).data().toString(), QStringLiteral("SU.GENERAL"));
}

void MainFrameTest::screenshotOfTheDemoSetup()
{
    testsupport::TempDir demoDir;
    std::string dir = demoDir.File("demo");
    bool demo = false;
#ifdef LV_CLI
    QProcess cli;
    cli.start(QStringLiteral(LV_CLI), {QStringLiteral("demo"), QString::fromStdString(dir)});
    demo = cli.waitForFinished(60000) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
#endif
    // The demo's configuration names its files relative to the program directory.
    const QString cwd = QDir::currentPath();
    if (demo) {
        QDir::setCurrent(QString::fromStdString(dir));
        LoadProgramSettings(dir);
    } else {
        m_fixture = std::make_unique<TAppFixture>();
        LoadProgramSettings(m_fixture->Dir());
    }
    GlobalDescriptionFill().Wait();
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->resize(1280, 800);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    WatchModels();
    QVERIFY(EchoList()->RowCount() > 0);
    // The area with the most messages, its last-read message shown.
    const TSettings& s = GlobalSettings();
    int best = 0;
    for (size_t i = 0; i < s.AreaCount(); ++i)
        if (s.areas[i]->MessageCount() > s.areas[size_t(best)]->MessageCount())
            best = int(i);
    EchoList()->SelectOnly(best);
    QApplication::processEvents();
    const QString folder = QStringLiteral(LV_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_frame->grab().save(folder + QStringLiteral("/main-window.png")));
    // The demo folder goes with this function: close on it first.
    Close();
    QDir::setCurrent(cwd);
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
}

void MainFrameTest::handEditOfTheSettingsFileSurvivesRescanAndExit()
{
    Start();
    QCOMPARE(EchoList()->RowCount(), 3);
    // While the program runs, the user points [Tosser] at another configuration and changes the
    // name, as the empty area list tells a new user to.
    const std::string cfg = m_fixture->Dir() + "/other.cfg";
    testsupport::WriteFileBytes(cfg, "EchoArea SU.GENERAL " + m_fixture->GeneralBase() + " -b Squish\n"
                                     "EchoArea RU.SECOND " + m_fixture->Dir() + "/bases/second -b Jam\n");
    platform::ProfileFile ini(m_fixture->Ini());
    QCOMPARE(int(ini.Load()), int(platform::ProfileFile::LoadStatus::Read));
    ini.WriteString("Tosser", "Path", cfg);
    ini.WriteString("UserInfo", "Name1", "Ivan Petrov");
    QVERIFY(ini.Save());
    QVERIFY(m_frame->SendCommand(cmd::kRescan));
    QCOMPARE(EchoList()->RowCount(), 2);
    QVERIFY(AreaRow("RU.SECOND") >= 0);
    QCOMPARE(GlobalSettings().names.front(), std::string("Ivan Petrov"));
    // A change of the program's own goes into the file at exit beside the user's.
    GlobalSettings().charset = 14;
    Close();
    QCOMPARE(int(ini.Load()), int(platform::ProfileFile::LoadStatus::Read));
    QCOMPARE(QString::fromStdString(ini.ReadString("Tosser", "Path", "")), QString::fromStdString(cfg));
    QCOMPARE(QString::fromStdString(ini.ReadString("UserInfo", "Name1", "")), QStringLiteral("Ivan Petrov"));
    QCOMPARE(ini.ReadInt("Common", "Charset", 0), 14);
}

void MainFrameTest::unavailableAreaIsShownWithItsReason()
{
    // A configuration written on DOS, without a substitution for its drive.
    m_fixture = std::make_unique<TAppFixture>();
    testsupport::WriteFileBytes(m_fixture->Dir() + "/hpt.cfg",
                                "EchoArea SU.GENERAL " + m_fixture->GeneralBase() + " -b Squish\n"
                                "EchoArea RU.SPORT K:\\POST\\RU\\SPORT -b Jam\n");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(m_fixture->Dir()));
    LoadProgramSettings(m_fixture->Dir());
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    QDir::setCurrent(cwd);
    QVERIFY(!QDir(QString::fromStdString(m_fixture->Dir() + "/K:")).exists());
    const int row = AreaRow("RU.SPORT");
    QVERIFY(row >= 0);
    QCOMPARE(GlobalSettings().areas[size_t(row)]->BaseState(), TBaseState::FolderMissing);
    const QString tip = EchoList()->model()->index(row, 0).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("K:/POST/RU/SPORT")), qPrintable(tip));
    // Selected: the status bar's message pane tells the same; another area clears it.
    auto* pane = m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("paneMessage"));
    QVERIFY(pane);
    EchoList()->SelectOnly(row);
    QCOMPARE(pane->text(), tip);
    QCOMPARE(MsgList()->RowCount(), 0);
    OpenArea("SU.GENERAL");
    QCOMPARE(pane->text(), QStringLiteral("Готово"));
}

void MainFrameTest::popupMenuDisablesWhatCannotRun()
{
    Start();
    OpenArea("SU.GENERAL");
    QMenu* popup = Splitter()->PopupMenu();
    QVERIFY(popup);
    QTimer::singleShot(0, popup, [popup] { popup->close(); });
    popup->exec(MsgList()->viewport()->mapToGlobal(QPoint(10, 10)));
    for (QAction* action : framework::CommandActions(popup)) {
        const unsigned id = framework::CommandIdOf(action);
        QCOMPARE(action->isEnabled(), m_frame->CommandState(id).enabled);
        // The main menu's item of the same command shows the same state.
        QAction* inMenu = nullptr;
        for (QAction* a : m_frame->MainMenuBar()->findChildren<QAction*>())
            if (framework::CommandIdOf(a) == id && a != action)
                inMenu = a;
        QVERIFY(inMenu);
        for (QMenu* menu : m_frame->MainMenuBar()->findChildren<QMenu*>())
            emit menu->aboutToShow();
        QCOMPARE(inMenu->isEnabled(), action->isEnabled());
    }
}

void MainFrameTest::shiftClickShowsTheClickedRow()
{
    Start();
    OpenArea("SU.GENERAL");
    MsgList()->SelectOnly(0);
    QCOMPARE(Viewer()->Header()->Subject()->text(), QStringLiteral("Hello"));
    const QRect third = MsgList()->visualRect(MsgList()->model()->index(2, 1));
    QTest::mouseClick(MsgList()->viewport(), Qt::LeftButton, Qt::ShiftModifier, third.center());
    QCOMPARE(MsgList()->SelectedRows(), (std::vector<int>{0, 1, 2}));
    QCOMPARE(Viewer()->Header()->Subject()->text(), QStringLiteral("Please confirm"));
    QCOMPARE(Splitter()->ShownRow(), 2);
    // The keyboard extends the range the same way: the row moved to is shown.
    MsgList()->setFocus();
    QTest::keyClick(MsgList(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(Viewer()->Header()->Subject()->text(), QStringLiteral("Code pages"));
    // Shown again with kludges: still the clicked one, not the first of the range.
    QVERIFY(m_frame->SendCommand(cmd::kKludges));
    QCOMPARE(Viewer()->Header()->Subject()->text(), QStringLiteral("Code pages"));
}

void MainFrameTest::viewerShowsKludgesWithAtSignsDateAndAttributes()
{
    Start();
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(3, true);
    QVERIFY(m_frame->SendCommand(cmd::kKludges));
    QVERIFY(m_frame->SendCommand(cmd::kHiddenLines));
    const QString text = ViewerText();
    QVERIFY2(text.startsWith(QStringLiteral("@MSGID: ")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("\r\n@PATH: 5020/9")));
    QVERIFY(!text.contains(QChar(1)));
    // The message keeps its bytes.
    TEchoArea* general = GlobalSettings().areas[size_t(AreaRow("SU.GENERAL"))].get();
    QVERIFY(general->OpenMessage(4)->KludgeText().find('\x01') != std::string::npos);
    QCOMPARE(Viewer()->Header()->Written()->text(), Cell(3, CMsgListModel::kWritten));
    QVERIFY(!Viewer()->Header()->Written()->text().isEmpty());
    Splitter()->ShowMessage(1, true);
    QCOMPARE(Viewer()->Header()->Attributes()->text(), QStringLiteral("Loc Rcd Snt"));
    Splitter()->ShowMessage(2, true);
    QCOMPARE(Viewer()->Header()->Attributes()->text(), QStringLiteral("RRq"));
}

void MainFrameTest::rescanKeepsTheCurrentAreaByTag()
{
    Start();
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(2, true);
    const int before = AreaRow("SU.GENERAL");
    // A new area sorts in front of it: another area now sits at its row.
    const std::string cfg = m_fixture->Dir() + "/hpt.cfg";
    std::string text = testsupport::ReadFileBytes(cfg);
    text += "EchoArea AAA.FIRST " + m_fixture->Dir() + "/bases/aaa -b Jam\n";
    testsupport::WriteFileBytes(cfg, text);
    QVERIFY(m_frame->SendCommand(cmd::kRescan));
    QCOMPARE(AreaRow("SU.GENERAL"), before + 1);
    QCOMPARE(EchoList()->SelectedRow(), before + 1);
    QCOMPARE(QString::fromStdString(MsgList()->Area()->Tag()), QStringLiteral("SU.GENERAL"));
    QCOMPARE(MsgList()->FirstSelectedRow(), 2);
    QCOMPARE(Viewer()->Header()->Subject()->text(), QStringLiteral("Please confirm"));
}

void MainFrameTest::areaListWithTheFocusWalksItself()
{
    Start();
    OpenArea("NETMAIL");
    EchoList()->setFocus();
    QTRY_VERIFY(EchoList()->hasFocus());
    const int row = EchoList()->SelectedRow();
    // Down walks the areas, not the messages, while the area list has the focus.
    QTest::keyClick(EchoList(), Qt::Key_Down);
    QCOMPARE(EchoList()->SelectedRow(), row + 1);
    // A letter bound to a command ("Q", reply) searches the list instead.
    QTest::keyClicks(EchoList(), QStringLiteral("su"));
    QCOMPARE(EchoList()->SelectedRow(), AreaRow("SU.GENERAL"));
    // A key with Ctrl is no letter typed into the list: it reaches its command (Ctrl+F, search).
    EchoList()->setFocus();
    QTRY_VERIFY(EchoList()->hasFocus());
    QTest::keyClick(EchoList(), Qt::Key_F, Qt::ControlModifier);
    bool searchOpen = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        searchOpen = searchOpen || (w->isVisible() && w->windowTitle() == QStringLiteral("Поиск"));
    QVERIFY(searchOpen);
    // With the message list focused, the bindings apply again: Down is the next message.
    OpenArea("SU.GENERAL");
    MsgList()->setFocus();
    QTRY_VERIFY(MsgList()->hasFocus());
    MsgList()->SelectOnly(0);
    QTest::keyClick(MsgList(), Qt::Key_Down);
    QCOMPARE(MsgList()->FirstSelectedRow(), 1);
}

void MainFrameTest::listFollowsTheTosser()
{
#ifndef LV_CLI
    QSKIP("the command-line tool is not built");
#else
    Start();
    OpenArea("SU.GENERAL");
    Splitter()->ShowMessage(1, true);
    TEchoArea* general = GlobalSettings().areas[size_t(AreaRow("SU.GENERAL"))].get();
    QCOMPARE(general->NewCount(), 0);
    // Another process writes two messages into the open area, as a tosser would.
    for (int i = 0; i < 2; ++i) {
        QProcess cli;
        cli.setWorkingDirectory(QString::fromStdString(m_fixture->Dir()));
        cli.start(QStringLiteral(LV_CLI), {QStringLiteral("post"), QStringLiteral("SU.GENERAL"), QStringLiteral("--from"),
                                           QStringLiteral("Eve"), QStringLiteral("--to"), QStringLiteral("All"),
                                           QStringLiteral("--subject"), QStringLiteral("Tossed %1").arg(i),
                                           QStringLiteral("--no-signature")});
        cli.write("Hello from outside\n");
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(MsgList()->RowCount(), TAppFixture::kGeneralCount + 2, 10000);
    QCOMPARE(int(general->MessageCount()), TAppFixture::kGeneralCount + 2);
    QCOMPARE(general->NewCount(), 2);
    QCOMPARE(Cell(TAppFixture::kGeneralCount + 1, CMsgListModel::kSubject), QStringLiteral("Tossed 1"));
    const int row = AreaRow("SU.GENERAL");
    QCOMPARE(EchoList()->model()->index(row, CEchoListModel::kCount).data().toString(), QStringLiteral("6"));
    QCOMPARE(EchoList()->model()->index(row, CEchoListModel::kNew).data().toString(), QStringLiteral("2"));
    // The reading position stays where it was.
    QCOMPARE(MsgList()->FirstSelectedRow(), 1);
#endif
}

void MainFrameTest::windowAndToolPostingAtOnceGetDistinctMsgIds()
{
#ifndef LV_CLI
    QSKIP("the command-line tool is not built");
#else
    Start();
    TEchoArea* general = GlobalSettings().areas[size_t(AreaRow("SU.GENERAL"))].get();
    // Four tools post 25 messages each while the window saves 50 of its own, through the save
    // every editor goes through, all in the same second.
    std::vector<std::unique_ptr<QProcess>> tools;
    for (int t = 0; t < 4; ++t) {
        auto cli = std::make_unique<QProcess>();
        cli->setWorkingDirectory(QString::fromStdString(m_fixture->Dir()));
        cli->start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("for i in $(seq 25); do echo Hi | \"$0\" post SU.GENERAL --from Eve --to All "
                                   "--subject Tool --no-signature >/dev/null || exit 1; done"),
                    QStringLiteral(LV_CLI)});
        tools.push_back(std::move(cli));
    }
    for (int i = 0; i < 50; ++i) {
        std::unique_ptr<TEchoMessage> msg = general->NewMessage(TAppFixture::kUser, TAppFixture::kAddress, {TAppFixture::kAddress});
        std::snprintf(msg->header.toName, sizeof msg->header.toName, "%s", "All");
        std::snprintf(msg->header.subject, sizeof msg->header.subject, "%s", "Window");
        msg->body = "Hello\r";
        QVERIFY(msg->Save(general, true, GlobalSettings().kludgeDefaults));
    }
    for (const auto& cli : tools) {
        QVERIFY(cli->waitForFinished(60000));
        QCOMPARE(cli->exitCode(), 0);
    }
    QVERIFY(general->Reopen());
    std::set<std::string> ids;
    int posted = 0;
    for (uint32_t n = uint32_t(TAppFixture::kGeneralCount) + 1; n <= general->MessageCount(); ++n) {
        const std::unique_ptr<TEchoMessage> m = general->OpenMessage(n);
        QVERIFY(m);
        ++posted;
        ids.insert(m->Kludge("MSGID"));
    }
    QCOMPARE(posted, 150);
    QCOMPARE(int(ids.size()), 150);
#endif
}

void MainFrameTest::readingATossedJamBaseLeavesItsHeadersInPlace()
{
    // 100 messages as a tosser stores them: its Via line and TZUTC in plain kludge subfields.
    m_fixture = std::make_unique<TAppFixture>();
    const std::string base = m_fixture->Dir() + "/bases/tossed";
    std::vector<testsupport::TRawJamMessage> tossed(100);
    for (size_t i = 0; i < tossed.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        tossed[i].subfields = {{2, "Sender " + n}, {3, "All"}, {6, "Subject " + n}, {4, "2:5020/1 " + n},
                               {2000, "TZUTC: 0300"}, {2000, "Via 2:5020/1 @20270103.010203 tosser"},
                               {2001, "5020/1 9999"}, {2002, "5020/1"}};
        tossed[i].text = "Text " + n + "\r";
        tossed[i].dateProcessed = 1700000100;
    }
    testsupport::WriteRawJamBase(base, tossed);
    const int64_t before = platform::FileSizeOf(base + ".jhr");
    testsupport::WriteFileBytes(m_fixture->Dir() + "/hpt.cfg", "EchoArea RU.TOSSED " + base + " -b Jam\n");
    LoadProgramSettings(m_fixture->Dir());
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    OpenArea("RU.TOSSED");
    TEchoArea* area = MsgList()->Area();
    for (int row = 0; row < 100; ++row)
        Splitter()->ShowMessage(row, true);
    for (uint32_t n = 1; n <= 100; ++n)
        QVERIFY(area->ReadMark(area->ReadHeader(n)));
    QCOMPARE(platform::FileSizeOf(base + ".jhr"), before);
}

void MainFrameTest::threadsFollowKludgesOnTheRealBase()
{
    // A copy of the real RU.LINUX.CHAINIK, tossed by hpt: no reply links in its headers.
    m_fixture = std::make_unique<TAppFixture>();
    const std::string copy = m_fixture->Dir() + "/bases/chainik";
    for (const char* ext : {".sqd", ".sqi", ".sql"})
        QVERIFY(QFile::copy(QStringLiteral(LV_SHARED_DATA "/bases/squish/ru.linux.chainik") + QLatin1String(ext),
                            QString::fromStdString(copy + ext)));
    for (const char* ext : {".sqd", ".sqi", ".sql"})
        QFile::setPermissions(QString::fromStdString(copy + ext), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    testsupport::WriteFileBytes(m_fixture->Dir() + "/hpt.cfg", "EchoArea RU.LINUX.CHAINIK " + copy + " -b Squish\n");
    LoadProgramSettings(m_fixture->Dir());
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    OpenArea("RU.LINUX.CHAINIK");
    TEchoArea* area = MsgList()->Area();
    QCOMPARE(int(area->MessageCount()), 1834);
    // Message 3 answers message 1 and is answered by 5, 14 and 79 (REPLY names their MSGID).
    Splitter()->ShowMessage(2, true);
    QStringList items;
    for (int i = 0; i < m_frame->ChainList()->count(); ++i)
        items << m_frame->ChainList()->itemText(i);
    QCOMPARE(items, (QStringList{QStringLiteral("< 1"), QStringLiteral("> 5"), QStringLiteral("> 14"), QStringLiteral("> 79")}));
    // Ctrl+Right and Ctrl+Left follow the same links.
    QVERIFY(m_frame->SendCommand(cmd::kNextInChain));
    QCOMPARE(MsgList()->FirstSelectedRow(), 4);
    QVERIFY(m_frame->SendCommand(cmd::kPrevInChain));
    QCOMPARE(MsgList()->FirstSelectedRow(), 2);
    QVERIFY(m_frame->SendCommand(cmd::kPrevInChain));
    QCOMPARE(MsgList()->FirstSelectedRow(), 0);
    // Matched in memory: the headers still carry no links.
    for (uint32_t n : {1u, 3u, 5u}) {
        const MbHeader h = area->ReadHeader(n);
        QCOMPARE(h.replyTo, 0u);
        for (uint32_t r : h.replies)
            QCOMPARE(r, 0u);
    }
}

void MainFrameTest::spaceReadsOnThroughAreas()
{
    Start();
    TSettings& s = GlobalSettings();
    OpenArea("NETMAIL");
    MsgList()->setFocus();
    QTRY_VERIFY(MsgList()->hasFocus());
    // NETMAIL's one message is read now; Space goes on to the next area with new mail and its
    // first unread message (SU.GENERAL, nothing read: message 1).
    QTest::keyClick(MsgList(), Qt::Key_Space);
    QCOMPARE(QString::fromStdString(MsgList()->Area()->Tag()), QStringLiteral("SU.GENERAL"));
    QCOMPARE(MsgList()->FirstSelectedRow(), 0);
    // Message 1 is 1023 bytes long: in a small viewer Space first pages through it.
    m_frame->resize(700, 420);
    QScrollBar* bar = Viewer()->TextWnd()->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
    int pages = 0;
    while (bar->value() < bar->maximum() && pages < 50) {
        const int before = bar->value();
        QTest::keyClick(MsgList(), Qt::Key_Space);
        QVERIFY(bar->value() > before);
        QCOMPARE(MsgList()->FirstSelectedRow(), 0);
        ++pages;
    }
    QVERIFY(pages > 0);
    QTest::keyClick(MsgList(), Qt::Key_Space);
    QCOMPARE(MsgList()->FirstSelectedRow(), 1);
    // Message 3 was read before: Space skips it when message 2 is done.
    TEchoArea* general = s.areas[size_t(AreaRow("SU.GENERAL"))].get();
    MbHeader third = general->ReadHeader(3);
    general->SetReadMark(third, true);
    QVERIFY(general->WriteHeader(3, third));
    QVERIFY(m_frame->SendCommand(cmd::kNextUnread));
    QCOMPARE(MsgList()->FirstSelectedRow(), 3);
    // Nothing unread anywhere: it stays and says so.
    QVERIFY(m_frame->SendCommand(cmd::kNextUnread));
    QCOMPARE(MsgList()->FirstSelectedRow(), 3);
    QCOMPARE(m_frame->statusBar()->currentMessage(), QStringLiteral("Непрочитанных сообщений больше нет"));
}

void MainFrameTest::hidingAreasWithoutNewMailIsSaved()
{
    Start();
    OpenArea("NETMAIL");
    QVERIFY(!m_frame->CommandState(cmd::kHideAreasWithoutNew).checked);
    QVERIFY(m_frame->SendCommand(cmd::kHideAreasWithoutNew));
    QVERIFY(m_frame->CommandState(cmd::kHideAreasWithoutNew).checked);
    // RU.EMPTY has no messages, so nothing new: hidden. NETMAIL stays while it is current.
    QVERIFY(EchoList()->isRowHidden(AreaRow("RU.EMPTY")));
    QVERIFY(!EchoList()->isRowHidden(AreaRow("NETMAIL")));
    QVERIFY(!EchoList()->isRowHidden(AreaRow("SU.GENERAL")));
    // The next area skips the hidden one.
    QVERIFY(m_frame->SendCommand(cmd::kNextArea));
    QCOMPARE(QString::fromStdString(MsgList()->Area()->Tag()), QStringLiteral("SU.GENERAL"));
    QVERIFY(EchoList()->isRowHidden(AreaRow("NETMAIL")));
    const std::string ini = m_fixture->Ini();
    Close();
    platform::ProfileFile file(ini);
    QCOMPARE(int(file.Load()), int(platform::ProfileFile::LoadStatus::Read));
    QCOMPARE(file.ReadInt("Interface", "HideAreasWithoutNew", 0), 1);
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    // The next start hides them again.
    LoadProgramSettings(m_fixture->Dir());
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    QVERIFY(GlobalSettings().hideAreasWithoutNew);
    QVERIFY(EchoList()->isRowHidden(AreaRow("RU.EMPTY")));
}

void MainFrameTest::firstStartLaysOutInProportion()
{
    // A settings file without [Layout]: the panes follow the window's size.
    m_fixture = std::make_unique<TAppFixture>();
    platform::ProfileFile ini(m_fixture->Ini());
    QCOMPARE(int(ini.Load()), int(platform::ProfileFile::LoadStatus::Read));
    std::string text = testsupport::ReadFileBytes(m_fixture->Ini());
    text.replace(text.find("[Layout]"), std::string("[Layout]\nVertSplitter=210\nHorzSplitter=160\n").size(), "");
    testsupport::WriteFileBytes(m_fixture->Ini(), text);
    LoadProgramSettings(m_fixture->Dir());
    QVERIFY(!GlobalSettings().layoutSaved);
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->resize(1200, 900);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    for (const QSize size : {QSize(1200, 900), QSize(800, 600)}) {
        m_frame->resize(size);
        QTRY_COMPARE(m_frame->size(), size);
        const int height = m_frame->height();
        QVERIFY2(MsgList()->height() >= height / 3, qPrintable(QStringLiteral("%1 of %2").arg(MsgList()->height()).arg(height)));
        QVERIFY(EchoList()->width() >= 150 && EchoList()->width() <= m_frame->width() / 3);
        QVERIFY(Viewer()->height() >= height / 3);
    }
    const int upper = m_frame->ChildWnd()->BarPosition();
    QCOMPARE(GlobalSettings().horzSplitter, upper);
    const std::string path = m_fixture->Ini();
    Close();
    QCOMPARE(int(ini.Load()), int(platform::ProfileFile::LoadStatus::Read));
    QCOMPARE(ini.ReadInt("Layout", "HorzSplitter", 0), upper);
}

void MainFrameTest::columnsStretchAndAreRemembered()
{
    Start();
    QHeaderView* header = MsgList()->horizontalHeader();
    const int subject = header->sectionSize(CMsgListModel::kSubject);
    m_frame->resize(1300, 750);
    QTRY_VERIFY(header->sectionSize(CMsgListModel::kSubject) > subject);
    // The columns fill the list's width.
    int total = 0;
    for (int c = 0; c < CMsgListModel::kColumnCount; ++c)
        total += header->sectionSize(c);
    QCOMPARE(total, MsgList()->viewport()->width());
    // The user widens "От"; the next start shows it so.
    header->resizeSection(CMsgListModel::kFrom, 230);
    QCOMPARE(header->sectionSize(CMsgListModel::kFrom), 230);
    const std::string ini = m_fixture->Ini();
    Close();
    platform::ProfileFile file(ini);
    QCOMPARE(int(file.Load()), int(platform::ProfileFile::LoadStatus::Read));
    QVERIFY2(QString::fromStdString(file.ReadString("Layout", "MsgListColumns", "")).startsWith(QStringLiteral("50,230,")),
             file.ReadString("Layout", "MsgListColumns", "").c_str());
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    LoadProgramSettings(m_fixture->Dir());
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    QCOMPARE(MsgList()->horizontalHeader()->sectionSize(CMsgListModel::kFrom), 230);
}

void MainFrameTest::newMailOfAreasNotOpenedStaysNewAfterARestart()
{
    Start();
    OpenArea("NETMAIL");
    Close();
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    LoadProgramSettings(m_fixture->Dir());
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    const TSettings& s = GlobalSettings();
    QCOMPARE(s.areas[size_t(AreaRow("SU.GENERAL"))]->NewCount(), TAppFixture::kGeneralCount);
    QCOMPARE(EchoList()->model()->index(AreaRow("SU.GENERAL"), CEchoListModel::kNew).data().toString(),
             QString::number(TAppFixture::kGeneralCount));
    QCOMPARE(s.areas[size_t(AreaRow("NETMAIL"))]->NewCount(), 0);
}

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
