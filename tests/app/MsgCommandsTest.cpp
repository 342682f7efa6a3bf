// The message commands of the main window over the small point setup: their enabling, delete
// with its question, its failures and the row kept, copy and move into a JAM area, forward into
// an echo area, the read mark, go to and the reply chain, from the menu and the popup menu.

#include <QAbstractButton>
#include <QApplication>
#include <QCompleter>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemModel>
#include <filesystem>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "AppFixture.h"
#include "MainWindowStart.h"
#include "ModalWindows.h"
#include "support/FaultInjection.h"
#include "app/ChainDialog.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/EchoSelDialog.h"
#include "app/EditChild.h"
#include "app/EditFrame.h"
#include "app/MsgHeaderBar.h"
#include "app/NLDialog.h"
#include "app/NodelistLookup.h"
#include "app/GotoDialog.h"
#include "app/LorvantaApp.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/MsgViewer.h"
#include "app/FirstStart.h"
#include "app/ProgramSettings.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "framework/CommandMenu.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "nodelist/IndexLoader.h"
#include "nodelist/NodelistCompiler.h"

class MsgCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enablingFollowsTheSelection();
    void deleteAsksAndCountsMessagesThatHaveGone();
    void deleteAtTheEndKeepsTheRowInRange();
    void copyAndMoveIntoAJamArea();
    void moveKeepsAMessageWhoseCopyFailed();
    void forwardIntoAnEchoAreaAddsTheTemplatesLines();
    void readMarkFollowsTheMajority();
    void goToAndReplyChain();
    void popupMenuSendsItsCommands();
    void forwardIntoNetmailOpensOneEditor();
    void replyInAnotherAreaPreselectsItsOrigin();
    void editorLooksNamesUpInTheNodelist();
    void endOfSessionClosesOpenDialogsFirst();

private:
    int AreaRow(const char* tag) const;
    TEchoArea* Area(const char* tag) const { return GlobalSettings().areas[size_t(AreaRow(tag))].get(); }
    void OpenArea(const char* tag);
    // Selects `rows` at once (the first of them is shown, and so marked read).
    void SelectRows(std::initializer_list<int> rows);
    // Runs `act` on the next modal window other than `notThis`.
    void OnNextModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr);
    void AnswerBox(QMessageBox::StandardButton button, QString* text = nullptr);
    void ChooseAreaInNextChooser(const char* tag);
    CChildSplitter* Splitter() const { return m_frame->ChildWnd()->Splitter(); }
    CMsgList* MsgList() const { return Splitter()->MsgList(); }

    std::unique_ptr<TAppFixture> m_fixture;
    QPointer<CMainFrame> m_frame;
};

void MsgCommandsTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void MsgCommandsTest::init()
{
    m_fixture = std::make_unique<TAppFixture>();
    InstallShippedFiles(m_fixture->Dir());
    m_frame = ShowMainWindow(m_fixture->Dir());
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
}

void MsgCommandsTest::cleanup()
{
    CEditFrame::DestroyAll();
    if (m_frame)
        m_frame->close();
    QTRY_VERIFY(m_frame.isNull());
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

int MsgCommandsTest::AreaRow(const char* tag) const
{
    const TSettings& s = GlobalSettings();
    for (size_t i = 0; i < s.AreaCount(); ++i)
        if (s.areas[i]->Tag() == tag)
            return int(i);
    return -1;
}

void MsgCommandsTest::OpenArea(const char* tag)
{
    Splitter()->EchoList()->SelectOnly(AreaRow(tag));
    QCOMPARE(MsgList()->Area(), Area(tag));
}

void MsgCommandsTest::SelectRows(std::initializer_list<int> rows)
{
    QItemSelection selection;
    for (int r : rows)
        selection.select(MsgList()->model()->index(r, 0), MsgList()->model()->index(r, 0));
    MsgList()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void MsgCommandsTest::OnNextModal(std::function<void(QWidget*)> act, QWidget* notThis)
{
    apptest::OnNextModal(this, std::move(act), notThis);
}

void MsgCommandsTest::AnswerBox(QMessageBox::StandardButton button, QString* text)
{
    OnNextModal([button, text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

void MsgCommandsTest::ChooseAreaInNextChooser(const char* tag)
{
    const int row = AreaRow(tag);
    OnNextModal([row](QWidget* w) {
        auto* chooser = qobject_cast<CEchoSelDialog*>(w);
        QVERIFY(chooser);
        chooser->List()->SelectOnly(row);
        chooser->accept();
    });
}

void MsgCommandsTest::enablingFollowsTheSelection()
{
    const unsigned some[] = {cmd::kDelete, cmd::kCopy, cmd::kMove, cmd::kForward, cmd::kMarkRead};
    for (unsigned id : some)
        QVERIFY(!m_frame->CommandState(id).enabled);
    QVERIFY(!m_frame->CommandState(cmd::kGoTo).enabled);
    QVERIFY(!m_frame->CommandState(cmd::kReplyChain).enabled);
    QVERIFY(m_frame->CommandState(cmd::kAbout).enabled);
    QVERIFY(m_frame->CommandState(cmd::kNodelist).enabled);
    OpenArea("SU.GENERAL");
    QVERIFY(m_frame->CommandState(cmd::kGoTo).enabled);
    SelectRows({1});
    for (unsigned id : some)
        QVERIFY(m_frame->CommandState(id).enabled);
    QVERIFY(m_frame->CommandState(cmd::kReplyChain).enabled);
    SelectRows({1, 2});
    QVERIFY(!m_frame->CommandState(cmd::kReplyChain).enabled);
    QVERIFY(m_frame->CommandState(cmd::kDelete).enabled);
    MsgList()->selectionModel()->clearSelection();
    QVERIFY(!m_frame->CommandState(cmd::kDelete).enabled);
    QVERIFY(m_frame->CommandState(cmd::kGoTo).enabled);
}

void MsgCommandsTest::deleteAsksAndCountsMessagesThatHaveGone()
{
    OpenArea("SU.GENERAL");
    TEchoArea* area = MsgList()->Area();
    // Carol's request for a receipt is answered already: showing her message writes nothing.
    MbHeader carol = area->ReadHeader(3);
    area->SetReadMark(carol, true);
    QVERIFY(area->WriteHeader(3, carol));
    SelectRows({1, 3});
    // "No" keeps everything.
    QString question;
    AnswerBox(QMessageBox::No, &question);
    QVERIFY(m_frame->SendCommand(cmd::kDelete));
    QCOMPARE(question, QStringLiteral("Удалить выбранные сообщения?"));
    QCOMPARE(area->MessageCount(), 4u);

    // While the question is up another program removes message 2 (row 1): it counts as a
    // failure, and message 4 still goes although it is number 3 by then.
    const std::string fourth = area->ReadHeader(4).subject;
    QString warning;
    OnNextModal([this, &warning](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        auto other = MakeEchoArea([&] {
            TAreaRecord r;
            r.tag = "SU.GENERAL";
            r.path = m_fixture->GeneralBase();
            r.flags = kMbOpenSquish | kMbOpenEcho;
            r.kind = 1;
            return r;
        }());
        QVERIFY(other->DeleteMessage(2));
        other.reset();
        AnswerBox(QMessageBox::Ok, &warning);
        box->button(QMessageBox::Yes)->click();
    });
    QVERIFY(m_frame->SendCommand(cmd::kDelete));
    QCOMPARE(warning, QStringLiteral("Не удалось удалить сообщений: 1 из 2."));
    QCOMPARE(area->MessageCount(), 2u);
    for (uint32_t n = 1; n <= 2; ++n)
        QVERIFY(area->ReadHeader(n).subject != fourth);
    QCOMPARE(MsgList()->RowCount(), 2);
    QCOMPARE(MsgList()->SelectedRows(), std::vector<int>{1});
    // The row kept shows the message that is in it now.
    QVERIFY(m_frame->ChildWnd()->Viewer()->Text().find("Did you get this?") != std::string::npos);
}

void MsgCommandsTest::deleteAtTheEndKeepsTheRowInRange()
{
    TEchoArea* general = Area("SU.GENERAL");
    for (int i = 0; i < 6; ++i) {
        auto m = general->NewMessage("Eve", general->Address(), {general->Address()});
        m->body = "more\r";
        QVERIFY(m->Save(general, true, GlobalSettings().kludgeDefaults));
    }
    OpenArea("SU.GENERAL");
    QCOMPARE(MsgList()->RowCount(), 10);
    SelectRows({7, 8, 9});
    AnswerBox(QMessageBox::Yes);
    QVERIFY(m_frame->SendCommand(cmd::kDelete));
    QCOMPARE(general->MessageCount(), 7u);
    QCOMPARE(MsgList()->SelectedRows(), std::vector<int>{6});
    QCOMPARE(MsgList()->currentIndex().row(), 6);
}

void MsgCommandsTest::copyAndMoveIntoAJamArea()
{
    OpenArea("SU.GENERAL");
    TEchoArea* general = MsgList()->Area();
    TEchoArea* jam = Area("RU.EMPTY");
    auto dave = general->OpenMessage(4);
    QVERIFY(dave);
    SelectRows({0, 3});
    ChooseAreaInNextChooser("RU.EMPTY");
    QVERIFY(m_frame->SendCommand(cmd::kCopy));
    // The target is current, its last message shown.
    QCOMPARE(MsgList()->Area(), jam);
    QCOMPARE(jam->MessageCount(), 2u);
    QCOMPARE(MsgList()->SelectedRows(), std::vector<int>{1});
    auto copy = jam->OpenMessage(2);
    QVERIFY(copy);
    QCOMPARE(copy->body, dave->body);
    QCOMPARE(copy->tail, dave->tail);
    QCOMPARE(copy->kludges, dave->kludges);
    QCOMPARE(std::string(copy->header.subject), std::string(dave->header.subject));
    QVERIFY(copy->header.written == dave->header.written);
    QCOMPARE(general->MessageCount(), 4u);

    // Cancelling the chooser does nothing.
    OpenArea("SU.GENERAL");
    SelectRows({1, 2});
    OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QVERIFY(m_frame->SendCommand(cmd::kMove));
    QCOMPARE(general->MessageCount(), 4u);

    const std::string second = general->ReadHeader(2).subject;
    const std::string third = general->ReadHeader(3).subject;
    OpenArea("SU.GENERAL");
    SelectRows({1, 2});
    ChooseAreaInNextChooser("RU.EMPTY");
    QVERIFY(m_frame->SendCommand(cmd::kMove));
    QCOMPARE(general->MessageCount(), 2u);
    // Carol's message asks for a receipt and is still unread in its copy: showing it as the
    // target's last message answers it there, as reading it anywhere does.
    QCOMPARE(jam->MessageCount(), 5u);
    QCOMPARE(std::string(jam->ReadHeader(3).subject), second);
    QCOMPARE(std::string(jam->ReadHeader(4).subject), third);
    QCOMPARE(std::string(general->ReadHeader(2).subject), std::string(dave->header.subject));
}

void MsgCommandsTest::moveKeepsAMessageWhoseCopyFailed()
{
    // How many write calls moving the first message takes (its copy written, then it deleted),
    // on a setup like the one below.
    int firstMove = 0;
    {
        OpenArea("SU.GENERAL");
        SelectRows({0, 1, 2});
        TEchoArea* general = MsgList()->Area();
        auto first = general->OpenMessage(1);
        QVERIFY(first);
        const uint32_t id = general->UniqueId(1);
        testsupport::FaultInjector count(1 << 30, false);
        TEchoMessage copy(*first);
        first.reset();
        QVERIFY(copy.Save(Area("RU.EMPTY"), false, GlobalSettings().kludgeDefaults));
        QVERIFY(general->DeleteById(id));
        firstMove = count.Calls();
        QVERIFY(firstMove > 0);
    }
    cleanup();
    init();
    // Now the call right after it, the first of the second copy, fails.
    OpenArea("SU.GENERAL");
    TEchoArea* general = MsgList()->Area();
    TEchoArea* jam = Area("RU.EMPTY");
    const std::string subjects[3] = {general->ReadHeader(1).subject, general->ReadHeader(2).subject,
                                     general->ReadHeader(3).subject};
    SelectRows({0, 1, 2});
    ChooseAreaInNextChooser("RU.EMPTY");
    {
        testsupport::FaultInjector fail(firstMove + 1, false, ENOSPC);
        QVERIFY(m_frame->SendCommand(cmd::kMove));
        QVERIFY(fail.Fired());
    }
    QCOMPARE(general->MessageCount(), 2u);
    QCOMPARE(std::string(general->ReadHeader(1).subject), subjects[1]);
    QVERIFY(jam->MessageCount() >= 2u);
    QCOMPARE(std::string(jam->ReadHeader(1).subject), subjects[0]);
    QCOMPARE(std::string(jam->ReadHeader(2).subject), subjects[2]);
}

void MsgCommandsTest::forwardIntoAnEchoAreaAddsTheTemplatesLines()
{
    OpenArea("SU.GENERAL");
    TEchoArea* jam = Area("RU.EMPTY");
    SelectRows({3});
    ChooseAreaInNextChooser("RU.EMPTY");
    QVERIFY(m_frame->SendCommand(cmd::kForward));
    QCOMPARE(jam->MessageCount(), 1u);
    QCOMPARE(MsgList()->Area(), jam);
    auto forward = jam->OpenMessage(1);
    QVERIFY(forward);
    // The original text whole, between the template's lines, with its header lines filled in.
    QVERIFY(forward->body.find("Line one\r\x8F\xE0\xA8\xA2\xA5\xE2 cp866\r") != std::string::npos);
    QVERIFY(forward->body.find("=============================================================================\r") !=
            std::string::npos);
    QVERIFY(forward->body.find("(SU.GENERAL") != std::string::npos || forward->body.find("SU.GENERAL") != std::string::npos);
    QVERIFY(forward->body.find("Dave") != std::string::npos);
    QVERIFY(forward->body.find("Code pages") != std::string::npos);
    QVERIFY(!forward->Kludge("MSGID").empty());
}

void MsgCommandsTest::readMarkFollowsTheMajority()
{
    OpenArea("SU.GENERAL");
    TEchoArea* area = MsgList()->Area();
    auto readOf = [area](uint32_t n) { return area->ReadMark(area->ReadHeader(n)); };
    auto setRead = [area](uint32_t n, bool read) {
        MbHeader h = area->ReadHeader(n);
        area->SetReadMark(h, read);
        QVERIFY(area->WriteHeader(n, h));
    };
    // One read, one unread: R = U marks both unread.
    SelectRows({0, 1});
    setRead(1, true);
    setRead(2, false);
    QVERIFY(m_frame->CommandState(cmd::kMarkRead).checked);
    QVERIFY(m_frame->SendCommand(cmd::kMarkRead));
    QVERIFY(!readOf(1));
    QVERIFY(!readOf(2));
    QVERIFY(!m_frame->CommandState(cmd::kMarkRead).checked);
    // One read and two unread: all three read.
    SelectRows({0, 1, 3});
    setRead(1, false);
    setRead(2, false);
    setRead(4, true);
    QVERIFY(!m_frame->CommandState(cmd::kMarkRead).checked);
    QVERIFY(m_frame->SendCommand(cmd::kMarkRead));
    QVERIFY(readOf(1) && readOf(2) && readOf(4));
    QVERIFY(m_frame->CommandState(cmd::kMarkRead).checked);
}

void MsgCommandsTest::goToAndReplyChain()
{
    OpenArea("SU.GENERAL");
    SelectRows({0});
    OnNextModal([](QWidget* w) {
        auto* go = qobject_cast<CGotoDialog*>(w);
        QVERIFY(go);
        QCOMPARE(go->Number()->value(), 1);
        QCOMPARE(go->Number()->maximum(), 4);
        go->Number()->setValue(3);
        go->accept();
    });
    QVERIFY(m_frame->SendCommand(cmd::kGoTo));
    QCOMPARE(MsgList()->SelectedRows(), std::vector<int>{2});

    // The reply chain from the reply (row 1) picks its root.
    SelectRows({1});
    OnNextModal([](QWidget* w) {
        auto* chain = qobject_cast<CChainDialog*>(w);
        QVERIFY(chain);
        QTreeWidget* tree = chain->Tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        tree->clearSelection();
        tree->topLevelItem(0)->setSelected(true);
        chain->accept();
    });
    QVERIFY(m_frame->SendCommand(cmd::kReplyChain));
    QCOMPARE(MsgList()->SelectedRows(), std::vector<int>{0});
}

void MsgCommandsTest::popupMenuSendsItsCommands()
{
    OpenArea("SU.GENERAL");
    SelectRows({0});
    QMenu* popup = Splitter()->findChild<QMenu*>(QStringLiteral("menu304"));
    QVERIFY(popup);
    QAction* del = nullptr;
    for (QAction* a : framework::CommandActions(popup))
        if (framework::CommandIdOf(a) == cmd::kDelete)
            del = a;
    QVERIFY(del);
    AnswerBox(QMessageBox::No);
    del->trigger();
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(MsgList()->Area()->MessageCount(), 4u);
}

void MsgCommandsTest::forwardIntoNetmailOpensOneEditor()
{
    OpenArea("SU.GENERAL");
    TEchoArea* netmail = Area("NETMAIL");
    const uint32_t before = netmail->MessageCount();
    SelectRows({0, 1, 3});
    ChooseAreaInNextChooser("NETMAIL");
    QVERIFY(m_frame->SendCommand(cmd::kForward));
    // One editor, on the first message; nothing written, nothing else forwarded.
    QCOMPARE(CEditFrame::All().size(), size_t(1));
    CEditFrame* editor = CEditFrame::All().front();
    QCOMPARE(editor->windowTitle(), QStringLiteral("Пересылка сообщение"));
    QCOMPARE(editor->Child()->Area(), netmail);
    const std::string& body = editor->Child()->Message()->body;
    QVERIFY(body.find(std::string(1022, 'a')) != std::string::npos);
    QVERIFY(body.find("Alice") != std::string::npos);
    QCOMPARE(netmail->MessageCount(), before);
    QCOMPARE(MsgList()->Area(), Area("SU.GENERAL"));
}

void MsgCommandsTest::replyInAnotherAreaPreselectsItsOrigin()
{
    OpenArea("SU.GENERAL");
    SelectRows({0});
    // No AREA line: the first row.
    int preselected = -1;
    OnNextModal([&preselected](QWidget* w) {
        auto* chooser = qobject_cast<CEchoSelDialog*>(w);
        QVERIFY(chooser);
        preselected = chooser->List()->SelectedRow();
        chooser->reject();
    });
    QVERIFY(m_frame->SendCommand(cmd::kReplyOther));
    QCOMPARE(preselected, 0);
    QVERIFY(CEditFrame::All().empty());

    // A message that names its area (as one from a bad-mail area does) preselects that area.
    TEchoArea* general = Area("SU.GENERAL");
    auto m = general->NewMessage("Frank", general->Address(), {general->Address()});
    m->body = "From elsewhere\r";
    m->SetKludge("AREA", "RU.EMPTY");
    QVERIFY(m->Save(general, false, GlobalSettings().kludgeDefaults));
    OpenArea("SU.GENERAL");
    int frank = -1;
    for (uint32_t n = 1; n <= general->MessageCount(); ++n)
        if (std::string(general->ReadHeader(n).fromName) == "Frank")
            frank = int(n) - 1;
    QVERIFY(frank >= 0);
    MsgList()->Model().SetItemCount(int(general->MessageCount()));
    SelectRows({frank});
    OnNextModal([&preselected](QWidget* w) {
        auto* chooser = qobject_cast<CEchoSelDialog*>(w);
        QVERIFY(chooser);
        preselected = chooser->List()->SelectedRow();
        chooser->accept();
    });
    QVERIFY(m_frame->SendCommand(cmd::kReplyOther));
    QCOMPARE(preselected, AreaRow("RU.EMPTY"));
    QCOMPARE(CEditFrame::All().size(), size_t(1));
    CEditFrame* editor = CEditFrame::All().front();
    QCOMPARE(editor->Child()->Area(), Area("RU.EMPTY"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Ответ - RU.EMPTY"));
    QCOMPARE(editor->Child()->Message()->header.replyTo, 0u);
    QCOMPARE(std::string(editor->Child()->Message()->header.toName), std::string("Frank"));
}

void MsgCommandsTest::editorLooksNamesUpInTheNodelist()
{
    // The program's nodelist: the world list of May 2014, compiled.
    namespace fs = std::filesystem;
    nodelist::TNodelistIndex& index = ProgramNodelist()->Wait();
    const std::string list = m_fixture->Dir() + "/NODELIST.122";
    fs::copy_file(std::string(LV_SHARED_DATA) + "/nodelists/world-2014-05-02/NODELIST.122", list);
    index.sources = {nodelist::MakeNodelistSource(index, list, {})};
    QCOMPARE(nodelist::CompileNodelist(index, 0, nullptr), nodelist::TCompileStatus::Compiled);
    nodelist::SortNodeRecords(index);
    index.recordsSorted = true;

    OpenArea("NETMAIL");
    QVERIFY(m_frame->SendCommand(cmd::kNewMessage));
    QCOMPARE(CEditFrame::All().size(), size_t(1));
    CEditFrame* editor = CEditFrame::All().front();
    CMsgHeaderBar* bar = editor->Child()->HeaderBar();
    auto* offer = bar->findChild<CSysopCompleter*>();
    QVERIFY(offer);
    // Two letters offer nothing; the third does, by prefix, a blank standing for '_'.
    bar->ToName()->clear();
    QTest::keyClicks(bar->ToName(), QStringLiteral("dm"));
    QCOMPARE(offer->Completer()->model()->rowCount(), 0);
    QTest::keyClicks(bar->ToName(), QStringLiteral("itry pr"));
    QAbstractItemModel* model = offer->Completer()->model();
    QVERIFY(model->rowCount() >= 1);
    const QModelIndex first = model->index(0, 0);
    QCOMPARE(first.data().toString(), QStringLiteral("Dmitry Prokofiev    2:5030/117.0"));
    emit offer->Completer()->activated(first);
    QCOMPARE(bar->ToName()->text(), QStringLiteral("Dmitry Prokofiev"));
    QCOMPARE(bar->ToAddress()->text(), QStringLiteral("2:5030/117.0"));
    QVERIFY(bar->IsModified());

    // "В нодлисте...": the found sysop into From; from netmail both copy buttons are offered.
    bool toOffered = false;
    OnNextModal([&toOffered](QWidget* w) {
        auto* dialog = qobject_cast<CNLDialog*>(w);
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("id1025"))->setText(QStringLiteral("Serge_Koghin"));
        dialog->Search();
        toOffered = dialog->findChild<QPushButton*>(QStringLiteral("id1048"))->isEnabled();
        dialog->findChild<QPushButton*>(QStringLiteral("id1047"))->click();
    }, editor);
    QVERIFY(editor->SendCommand(32806));
    QVERIFY(toOffered);
    QCOMPARE(bar->FromName()->currentText(), QStringLiteral("Serge_Koghin"));
    QCOMPARE(bar->FromAddress()->currentText(), QStringLiteral("2:5030/0.0"));
}

void MsgCommandsTest::endOfSessionClosesOpenDialogsFirst()
{
    // A SIGTERM arrives while the go-to dialog and a message box over the chain dialog are up.
    OpenArea("SU.GENERAL");
    SelectRows({1});
    OnNextModal([this](QWidget* chain) {
        OnNextModal([this](QWidget*) { CLorvantaApp::CloseForTermination(m_frame); }, chain);
        static_cast<CChainDialog*>(chain)->Tree()->clearSelection();
        static_cast<CChainDialog*>(chain)->accept();  // NOSELCHAIN comes up
    });
    // Should the dialogs stay, this ends them after a while so the test fails instead of hanging.
    bool stayed = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&stayed] {
        while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            stayed = true;
            modal->reject();
        }
    });
    guard.start(5000);
    m_frame->SendCommand(cmd::kReplyChain);
    QVERIFY(!stayed);
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(m_frame.isNull());
}

QTEST_MAIN(MsgCommandsTest)
#include "MsgCommandsTest.moc"
