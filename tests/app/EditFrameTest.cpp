// The editor window over a point setup with areas of every base kind: a reply typed on the
// keyboard and saved into each kind of base, a new message whose template runs again at the first
// focus on the text, copies into other areas, the attributes, the automatic sender address,
// closing with and without changes, failed saves, and the main window's commands that open
// editors.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <memory>
#include <set>

#include "EditorFixture.h"
#include "EditorTestSupport.h"
#include "MainWindowStart.h"
#include "FaultInjection.h"
#include "app/AttrsDialog.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/EchoSelDialog.h"
#include "app/EditChild.h"
#include "app/EditFrame.h"
#include "app/KeyEdit.h"
#include "app/MainFrame.h"
#include "app/MessageCommands.h"
#include "app/MsgHeaderBar.h"
#include "app/MsgList.h"
#include "app/ProgramSettings.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "config/Templates.h"
#include "config/TosserConfig.h"
#include "framework/WidgetText.h"
#include "msgbase/Control.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "textview/EditWnd.h"

using namespace edittest;

namespace {

// The editor's text as the user sees it: its bytes are in the display code page.
QString Shown(const CEditWnd* view) { return framework::FromCodePage(view->Text(), view->UseDos() ? 25 : 14); }

}  // namespace

// Takes the links the program hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

class EditFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void typedReplyIsSavedWithItsKludges_data();
    void typedReplyIsSavedWithItsKludges();
    void newMessageRunsItsTemplateAgainOnceAtTheFirstFocus();
    void newMessageFromAnExtraTemplate();
    void copiesGoIntoEveryTickedAreaOnce();
    void closingAsksOnlyAboutChanges();
    void failedSaveKeepsTheWindowAndItsText();
    void badAddressStopsTheSave();
    void recipientAddressChoosesTheSenderAddress();
    void attributesDialogSetsAndClearsItsBits();
    void editingASentMessageAsksBeforeSendingItAgain();
    void editedMessageGoneFromTheBaseIsSavedAsNew();
    void openingARowTwiceBringsItsEditorForward();
    void menuShowsTheKeysAndTheWindowKeepsItsSize();
    void f1OpensTheManual();
    void changedEditorSettingsKeepTheText();
    void standardKeysReachTheFocusedField();
    void typedAddresses_data();
    void typedAddresses();
    void screenshotOfAReply();

private:
    void Start(size_t bigBody = 0, const std::string& extraIni = {});
    void Close();
    void OpenArea(const char* tag);
    CEditFrame* Reply(const char* tag);
    CChildSplitter* Splitter() const { return m_frame->ChildWnd()->Splitter(); }

    std::unique_ptr<TEditorFixture> m_fixture;
    QPointer<CMainFrame> m_frame;
};

void EditFrameTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void EditFrameTest::Start(size_t bigBody, const std::string& extraIni)
{
    m_fixture = std::make_unique<TEditorFixture>(bigBody, extraIni);
    m_frame = ShowMainWindow(m_fixture->Dir());
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
}

void EditFrameTest::Close()
{
    CEditFrame::DestroyAll();
    if (m_frame)
        m_frame->close();
    QTRY_VERIFY(m_frame.isNull());
}

void EditFrameTest::cleanup()
{
    Close();
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

void EditFrameTest::OpenArea(const char* tag)
{
    const int row = AreaRow(tag);
    QVERIFY(row >= 0);
    Splitter()->EchoList()->SelectOnly(row);
    QCOMPARE(Splitter()->MsgList()->Area(), AreaByTag(tag));
}

CEditFrame* EditFrameTest::Reply(const char* tag)
{
    OpenArea(tag);
    Splitter()->MsgList()->SelectOnly(0);
    const size_t before = CEditFrame::All().size();
    if (!m_frame->SendCommand(cmd::kReply) || CEditFrame::All().size() != before + 1)
        return nullptr;
    CEditFrame* editor = NewestEditor();
    return QTest::qWaitForWindowExposed(editor) && Activate(editor) ? editor : nullptr;
}

void EditFrameTest::typedReplyIsSavedWithItsKludges_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("aka");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<int>("how");  // 0 the F2 binding, 1 Ctrl+Enter, 2 the OK button
    QTest::addColumn<bool>("useDos");
    QTest::newRow("Squish echomail, saved with F2") << "SU.GENERAL" << "2:5020/1.5" << QStringLiteral(" АП> ") << 0 << true;
    QTest::newRow("JAM echomail, saved with Ctrl+Enter") << "RU.JAM" << "2:463/77.1" << " BS> " << 1 << true;
    QTest::newRow("*.msg netmail, saved with OK") << "NETMAIL" << "2:463/77.1" << " C> " << 2 << true;
    QTest::newRow("Squish echomail written in the Windows code page")
        << "SU.GENERAL" << "2:5020/1.5" << QStringLiteral(" АП> ") << 0 << false;
}

void EditFrameTest::typedReplyIsSavedWithItsKludges()
{
    QFETCH(QString, tag);
    QFETCH(QString, aka);
    QFETCH(QString, initials);
    QFETCH(int, how);
    QFETCH(bool, useDos);
    Start(0, useDos ? "" : "UseDos=0\n");
    const std::string tagText = tag.toStdString();
    TEchoArea* area = AreaByTag(tagText.c_str());
    QVERIFY(area);
    const uint32_t before = area->MessageCount();
    const std::string parentId = area->OpenMessage(1)->Kludge("MSGID");
    QVERIFY(!parentId.empty());

    CEditFrame* editor = Reply(tagText.c_str());
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Ответ - ") + tag);
    CEditChild* child = editor->Child();
    QVERIFY(!child->TemplatePending());
    QCOMPARE(child->Editor()->UseDos(), useDos);
    // The quote: the parent's lines under its author's initials, its own quote quoted once more,
    // its signature lines left out.
    const QString shown = Shown(child->Editor());
    QVERIFY2(shown.contains(initials + QStringLiteral("Привет всем!\r\n")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral(" VP>> an older quote")));
    QVERIFY(!shown.contains(QStringLiteral("OldEditor")));
    // Everything in the header is filled: the text has the focus.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child->Editor()));
    QVERIFY(!child->IsModified());

    Type(child->Editor(), QStringLiteral("Нина, ёлки! Fine."));
    Press(editor, Qt::Key_Return);
    QVERIFY(child->IsModified());
    QCOMPARE(editor->PositionPane()->text(), QStringLiteral("Стр: 2  Кол: 1"));

    QPointer<CEditFrame> guard(editor);
    if (how == 0)
        Press(editor, Qt::Key_F2);
    else if (how == 1)
        Press(editor, Qt::Key_Return, Qt::ControlModifier);
    else
        QTest::mouseClick(child->OkButton(), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(area->MessageCount(), before + 1);
    // The reading window shows the saved message.
    QCOMPARE(Splitter()->MsgList()->FirstSelectedRow(), int(before));

    std::unique_ptr<TEchoMessage> saved = area->OpenMessage(before + 1);
    QVERIFY(saved);
    const QString body = FromOem(saved->body);
    // Typed Cyrillic is stored in CP866, the capital EN as a Latin H.
    QVERIFY2(body.startsWith(QStringLiteral("Hина, ёлки! Fine.\r")), qPrintable(body));
    QVERIFY(saved->body.find(ToOem(initials + QStringLiteral("Как дела?\r"))) != std::string::npos);
    QVERIFY(saved->body.find('\n') == std::string::npos);
    QVERIFY2(saved->body.find("\r--- ") != std::string::npos, saved->body.c_str());
    if (!area->IsNetmail()) {
        // Netmail goes without an origin line unless the user's line sets ask for one.
        QVERIFY(saved->body.find(" * Origin: ") != std::string::npos);
        QVERIFY2(saved->body.find("(" + aka.toStdString() + ")") != std::string::npos, saved->body.c_str());
    }
    QVERIFY2(saved->Kludge("MSGID").rfind(aka.toStdString() + " ", 0) == 0, saved->Kludge("MSGID").c_str());
    QCOMPARE(saved->Kludge("REPLY"), parentId);
    QCOMPARE(saved->Kludge("PID"), std::string("Lorvanta-Test"));
    QVERIFY(!saved->Kludge("TZUTC").empty());
    QCOMPARE(saved->Kludge("CHRS"), std::string("CP866 2"));
    QCOMPARE(saved->header.origAddr.node, uint16_t(aka == QStringLiteral("2:5020/1.5") ? 1 : 77));
    if (area->IsNetmail()) {
        QCOMPARE(saved->header.destAddr, (TFidoAddr{2, 463, 5, 0}));
        QVERIFY(!saved->Kludge("INTL").empty());
    }
    // The reply is linked to its parent.
    std::vector<uint32_t> replies;
    area->CollectReplies(area->ReadHeader(1), replies);
    QCOMPARE(replies.size(), size_t(1));
}

void EditFrameTest::newMessageRunsItsTemplateAgainOnceAtTheFirstFocus()
{
    Start();
    OpenArea("SU.GENERAL");
    QVERIFY(m_frame->SendCommand(cmd::kNewMessage));
    CEditFrame* editor = NewestEditor();
    QVERIFY(editor && Activate(editor));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Новое сообщение - SU.GENERAL"));
    CEditChild* child = editor->Child();
    QVERIFY(child->TemplatePending());
    // The group's addressee is "All": the subject is the first empty field.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child->HeaderBar()->Subject()));

    QLineEdit* to = child->HeaderBar()->ToName();
    to->setFocus();
    to->selectAll();
    Type(to, QStringLiteral("Вася Пупкин"));
    child->HeaderBar()->Subject()->setFocus();
    Type(child->HeaderBar()->Subject(), QStringLiteral("Про выходные"));
    // Tab in the subject goes into the text, where the template runs with the typed header.
    Press(editor, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child->Editor()));
    QVERIFY(!child->TemplatePending());
    QString text = Shown(child->Editor());
    QVERIFY2(text.startsWith(QStringLiteral("Привет, Вася!")), qPrintable(text));
    QVERIFY(child->HeaderBar()->IsModified());

    // Not again after further changes of the header.
    to->setFocus();
    to->selectAll();
    Type(to, QStringLiteral("Петя"));
    child->Editor()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child->Editor()));
    text = Shown(child->Editor());
    QVERIFY(text.startsWith(QStringLiteral("Привет, Вася!")));

    QPointer<CEditFrame> guard(editor);
    QVERIFY(editor->SendCommand(editcmd::kSave));
    QTRY_VERIFY(guard.isNull());
    std::unique_ptr<TEchoMessage> saved = AreaByTag("SU.GENERAL")->OpenMessage(2);
    QVERIFY(saved);
    QCOMPARE(FromOem(saved->header.toName), QStringLiteral("Петя"));
    QCOMPARE(FromOem(saved->header.subject), QStringLiteral("Про выходные"));
}

void EditFrameTest::newMessageFromAnExtraTemplate()
{
    m_fixture = std::make_unique<TEditorFixture>(0, "[Templates]\nExtraTemplates=1\nTemplate1=Thanks\n");
    WriteTemplateFile(ExtraTemplatePath(m_fixture->Dir(), 1), ToOem(QStringLiteral("Спасибо, @toname@!\r\n")));
    LoadProgramSettings(m_fixture->Dir());
    GlobalDescriptionFill().Wait();
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    OpenArea("RU.JAM");
    // The item of "Новое по шаблону" opens the editor on the extra template.
    QMenu* templates = m_frame->findChild<QMenu*>(QStringLiteral("menuTemplates"));
    QVERIFY(templates && templates->actions().size() == 1);
    templates->actions().front()->trigger();
    QCOMPARE(CEditFrame::All().size(), size_t(1));
    CEditFrame* editor = NewestEditor();
    QVERIFY(Activate(editor));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Новое сообщение - RU.JAM"));
    QCOMPARE(editor->Child()->TemplateIndex(), 6);
    QVERIFY(editor->Child()->TemplatePending());
    editor->Child()->HeaderBar()->ToName()->setText(QStringLiteral("Олег"));
    editor->Child()->Editor()->setFocus();
    QTRY_VERIFY(!editor->Child()->TemplatePending());
    QVERIFY2(Shown(editor->Child()->Editor()).startsWith(QStringLiteral("Спасибо, Олег!")),
             qPrintable(Shown(editor->Child()->Editor())));
    // A template number without a template opens nothing.
    QVERIFY(m_frame->SendCommand(5007));
    QCOMPARE(CEditFrame::All().size(), size_t(1));
}

void EditFrameTest::copiesGoIntoEveryTickedAreaOnce()
{
    Start();
    CEditFrame* editor = Reply("SU.GENERAL");
    QVERIFY(editor);
    // Tick three areas in the chooser and leave it with "Отмена": the ticks stay.
    WhenDialogShows([](QWidget* dialog) {
        auto* chooser = qobject_cast<CEchoSelDialog*>(dialog);
        QVERIFY(chooser);
        for (const char* tag : {"RU.COPY.JAM", "RU.COPY.SQ", "NETMAIL"})
            chooser->List()->Model().FlipTick(AreaRow(tag));
        chooser->reject();
    });
    QVERIFY(editor->SendCommand(editcmd::kSendAlso));
    int ticked = 0;
    for (const auto& [tick, area] : editor->Child()->SendAlso())
        ticked += tick ? 1 : 0;
    QCOMPARE(ticked, 3);

    QPointer<CEditFrame> guard(editor);
    QVERIFY(editor->SendCommand(editcmd::kSave));
    QTRY_VERIFY(guard.isNull());

    TEchoArea* general = AreaByTag("SU.GENERAL");
    QCOMPARE(general->MessageCount(), 2u);
    std::unique_ptr<TEchoMessage> original = general->OpenMessage(2);
    const std::string note = "* " + ToOem(QStringLiteral("Оригинал сообщения в ")) + "SU.GENERAL\r";
    QVERIFY2(original->body.rfind(note, 0) == 0, original->body.c_str());
    for (const char* tag : {"RU.COPY.JAM", "RU.COPY.SQ", "NETMAIL"})
        QVERIFY(original->body.find(ToOem(QStringLiteral("* Копия в ")) + tag + "\r") != std::string::npos);

    std::set<std::string> ids{original->Kludge("MSGID")};
    for (const char* tag : {"RU.COPY.JAM", "RU.COPY.SQ"}) {
        TEchoArea* area = AreaByTag(tag);
        QCOMPARE(area->MessageCount(), 1u);
        std::unique_ptr<TEchoMessage> copy = area->OpenMessage(1);
        const std::string aka = area->Tag() == "RU.COPY.JAM" ? "2:463/77.1" : "2:5020/1.5";
        QVERIFY2(copy->Kludge("MSGID").rfind(aka + " ", 0) == 0, copy->Kludge("MSGID").c_str());
        QVERIFY(copy->body.find("(" + aka + ")") != std::string::npos);
        QVERIFY(copy->body.rfind(note, 0) == 0);
        QCOMPARE(copy->header.replyTo, 0u);
        ids.insert(copy->Kludge("MSGID"));
    }

    // The netmail copy waits in an editor of its own for its recipient's address.
    CEditFrame* netmail = NewestEditor();
    QVERIFY(netmail);
    QCOMPARE(netmail->windowTitle(), QStringLiteral("Новое сообщение - NETMAIL"));
    TEchoArea* net = AreaByTag("NETMAIL");
    QCOMPARE(net->MessageCount(), 1u);
    QVERIFY(Activate(netmail));
    CMsgHeaderBar* header = netmail->Child()->HeaderBar();
    QVERIFY(header->ToAddress()->isEnabled());
    header->ToAddress()->setText(QStringLiteral("2:463/5"));
    QPointer<CEditFrame> netGuard(netmail);
    QVERIFY(netmail->SendCommand(editcmd::kSave));
    QTRY_VERIFY(netGuard.isNull());
    QCOMPARE(net->MessageCount(), 2u);
    std::unique_ptr<TEchoMessage> netCopy = net->OpenMessage(2);
    ids.insert(netCopy->Kludge("MSGID"));
    QCOMPARE(ids.size(), size_t(4));
    QCOMPARE(general->MessageCount(), 2u);
}

void EditFrameTest::closingAsksOnlyAboutChanges()
{
    Start();
    CEditFrame* editor = Reply("RU.JAM");
    QVERIFY(editor);
    {
        CBoxAnswerer answers({QMessageBox::Cancel});
        QPointer<CEditFrame> guard(editor);
        QVERIFY(editor->close());
        QVERIFY(guard.isNull() || !guard->isVisible());
        QTRY_VERIFY(guard.isNull());
        QVERIFY(answers.Texts().isEmpty());
    }

    editor = Reply("RU.JAM");
    QVERIFY(editor);
    Type(editor->Child()->Editor(), QStringLiteral("x"));
    QPointer<CEditFrame> guard(editor);
    {
        CBoxAnswerer answers({QMessageBox::Cancel});
        QVERIFY(editor->SendCommand(editcmd::kExit));
        QCOMPARE(answers.Texts(), QStringList{QStringLiteral("Сообщение изменено. Сохранить его?")});
        QVERIFY(!guard.isNull() && guard->isVisible());
    }
    {
        // The main window asks its editors before it goes; "Отмена" keeps both open.
        CBoxAnswerer answers({QMessageBox::Cancel});
        QVERIFY(!m_frame->close());
        QCOMPARE(answers.Texts().size(), 1);
        QVERIFY(!guard.isNull() && !m_frame.isNull());
    }
    {
        CBoxAnswerer answers({QMessageBox::No});
        QTest::mouseClick(editor->Child()->CancelButton(), Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(answers.Texts().size(), 1);
    }
    QCOMPARE(AreaByTag("RU.JAM")->MessageCount(), 1u);

    // "Да" saves before closing.
    editor = Reply("RU.JAM");
    QVERIFY(editor);
    Type(editor->Child()->Editor(), QStringLiteral("y"));
    guard = editor;
    CBoxAnswerer answers({QMessageBox::Yes});
    QVERIFY(editor->SendCommand(editcmd::kExit));
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(AreaByTag("RU.JAM")->MessageCount(), 2u);
}

void EditFrameTest::failedSaveKeepsTheWindowAndItsText()
{
    Start();
    CEditFrame* editor = Reply("SU.GENERAL");
    QVERIFY(editor);
    Type(editor->Child()->Editor(), QStringLiteral("Важный ответ"));
    const std::string typed = editor->Child()->Editor()->Text();
    TEchoArea* area = AreaByTag("SU.GENERAL");
    {
        // The base cannot be written: as on a read-only file system.
        testsupport::FaultInjector readOnly(1, true, EROFS);
        CBoxAnswerer answers({QMessageBox::Ok});
        QVERIFY(editor->SendCommand(editcmd::kSave));
        QCOMPARE(answers.Texts().size(), 1);
        QVERIFY2(answers.Texts().front().startsWith(QStringLiteral("Не удалось сохранить сообщение.")),
                 qPrintable(answers.Texts().front()));
        QVERIFY(answers.Texts().front().contains(QStringLiteral("SU.GENERAL")));
    }
    QVERIFY(CEditFrame::All().size() == 1 && editor->isVisible());
    QCOMPARE(editor->Child()->Editor()->Text(), typed);
    QVERIFY(editor->Child()->IsModified());
    QCOMPARE(area->MessageCount(), 1u);

    // Once the base can be written again, the same text goes in once.
    QPointer<CEditFrame> guard(editor);
    QVERIFY(editor->SendCommand(editcmd::kSave));
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(area->MessageCount(), 2u);
    QVERIFY(FromOem(area->OpenMessage(2)->body).startsWith(QStringLiteral("Важный ответ")));
}

void EditFrameTest::badAddressStopsTheSave()
{
    Start();
    CEditFrame* editor = Reply("NETMAIL");
    QVERIFY(editor);
    CMsgHeaderBar* header = editor->Child()->HeaderBar();
    for (QString bad : {QStringLiteral("2:463"), QStringLiteral("2:463/5.x"), QStringLiteral("2:70000/1")}) {
        header->ToAddress()->setText(bad);
        CBoxAnswerer answers({QMessageBox::Ok});
        QVERIFY(editor->SendCommand(editcmd::kSave));
        QCOMPARE(answers.Texts().size(), 1);
        QVERIFY(answers.Texts().front().startsWith(QStringLiteral("Неверный адрес.")));
        QVERIFY(editor->isVisible());
    }
    QCOMPARE(AreaByTag("NETMAIL")->MessageCount(), 1u);

    // In echomail the recipient address is not asked for at all.
    CEditFrame* echo = Reply("SU.GENERAL");
    QVERIFY(echo);
    QVERIFY(!echo->Child()->HeaderBar()->ToAddress()->isEnabled());
    echo->Child()->HeaderBar()->FromAddress()->setEditText(QStringLiteral("two:5020/1"));
    CBoxAnswerer answers({QMessageBox::Ok});
    QVERIFY(echo->SendCommand(editcmd::kSave));
    QCOMPARE(answers.Texts().size(), 1);
    QCOMPARE(AreaByTag("SU.GENERAL")->MessageCount(), 1u);
}

void EditFrameTest::recipientAddressChoosesTheSenderAddress()
{
    Start();
    OpenArea("NETMAIL");
    QVERIFY(m_frame->SendCommand(cmd::kNewMessage));
    CEditFrame* editor = NewestEditor();
    QVERIFY(editor && Activate(editor));
    CMsgHeaderBar* header = editor->Child()->HeaderBar();
    QCOMPARE(header->FromAddress()->currentText(), QStringLiteral("2:5020/1.5"));
    // The recipient's address is the first empty field of a netmail message to nobody yet...
    header->ToName()->setText(QStringLiteral("Someone"));
    header->ToAddress()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(header->ToAddress()));
    Type(header->ToAddress(), QStringLiteral("2:463/9"));
    // ... and leaving it picks the address of the same net.
    header->Subject()->setFocus();
    QTRY_COMPARE(header->FromAddress()->currentText(), QStringLiteral("2:463/77.1"));
    QCOMPARE(editor->Child()->Message()->header.origAddr, TEditorFixture::kOtherAka);
    // Text that the stored code page cannot hold is refused in the fields.
    Type(header->Subject(), QStringLiteral("ok ✓"));
    QCOMPARE(header->Subject()->text(), QStringLiteral("ok "));
}

void EditFrameTest::attributesDialogSetsAndClearsItsBits()
{
    Start();
    CEditFrame* editor = Reply("NETMAIL");
    QVERIFY(editor);
    CMsgHeaderBar* header = editor->Child()->HeaderBar();
    TEchoMessage* message = editor->Child()->Message();
    message->header.attributes |= kAttrUidValid;  // a bit the dialog has no box for
    QVERIFY(message->header.attributes & kAttrPvt);
    QCOMPARE(header->SubjectLabel()->text(), QStringLiteral("Тема:"));
    WhenDialogShows([](QWidget* dialog) {
        auto* attrs = qobject_cast<CAttrsDialog*>(dialog);
        QVERIFY(attrs);
        QCOMPARE(attrs->windowTitle(), QStringLiteral("Атрибуты"));
        QVERIFY(attrs->Box(1017)->isChecked());
        attrs->Box(1017)->setChecked(false);  // private
        attrs->Box(1027)->setChecked(true);   // file attached
        attrs->Box(1029)->setChecked(true);   // crash
        attrs->accept();
    });
    QVERIFY(!header->IsModified());
    QTest::mouseClick(header->findChild<QPushButton*>(QStringLiteral("id1109")), Qt::LeftButton);
    QCOMPARE(message->header.attributes & (kAttrPvt | kAttrAtt | kAttrCra | kAttrUidValid),
             kAttrAtt | kAttrCra | kAttrUidValid);
    QVERIFY(header->IsModified());
    QCOMPARE(header->SubjectLabel()->text(), QStringLiteral("Файл:"));
    QVERIFY(header->AttributeNames()->text().contains(QStringLiteral("Att")));
    QVERIFY(!header->AttributeNames()->text().contains(QStringLiteral("Pvt")));
}

void EditFrameTest::editingASentMessageAsksBeforeSendingItAgain()
{
    Start();
    TEchoArea* area = AreaByTag("NETMAIL");
    MbHeader h = area->ReadHeader(1);
    h.attributes |= kAttrSnt | kAttrScn;
    QVERIFY(area->WriteHeader(1, h));
    OpenArea("NETMAIL");
    Splitter()->MsgList()->SelectOnly(0);
    {
        // Not the user's own message: asked first.
        CBoxAnswerer answers({QMessageBox::Yes});
        emit Splitter()->msgListDblClick(0);
        QCOMPARE(answers.Texts(), QStringList{QStringLiteral("Это сообщение написано не вами. Всё равно изменить его?")});
    }
    CEditFrame* editor = NewestEditor();
    QVERIFY(editor && Activate(editor));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Изменение сообщения - NETMAIL"));
    QCOMPARE(editor->Child()->Number(), 1u);
    editor->Child()->Editor()->setFocus();
    Type(editor->Child()->Editor(), QStringLiteral("P.S. "));
    {
        CBoxAnswerer answers({QMessageBox::No});
        QVERIFY(editor->SendCommand(editcmd::kSave));
        QCOMPARE(answers.Texts().size(), 1);
        QVERIFY(editor->isVisible());
    }
    QPointer<CEditFrame> guard(editor);
    CBoxAnswerer answers({QMessageBox::Yes});
    QVERIFY(editor->SendCommand(editcmd::kSave));
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(area->MessageCount(), 1u);
    std::unique_ptr<TEchoMessage> saved = area->OpenMessage(1);
    QCOMPARE(saved->header.attributes & (kAttrSnt | kAttrScn), 0u);
    QVERIFY(saved->body.rfind("P.S. ", 0) == 0);
}

void EditFrameTest::editedMessageGoneFromTheBaseIsSavedAsNew()
{
    Start();
    TEchoArea* area = AreaByTag("SU.GENERAL");
    QVERIFY(TypeAndSaveReply(m_frame, "SU.GENERAL", QStringLiteral("Ответ")));
    QCOMPARE(area->MessageCount(), 2u);
    // Message 2 is ours: opened without a question.
    OpenArea("SU.GENERAL");
    emit Splitter()->msgListDblClick(1);
    CEditFrame* editor = NewestEditor();
    QVERIFY(editor && Activate(editor));
    QCOMPARE(editor->Child()->Number(), 2u);
    editor->Child()->Editor()->setFocus();
    Type(editor->Child()->Editor(), QStringLiteral("Исправлено. "));

    // Meanwhile the tosser purges message 1: ours is number 1 now, and is rewritten there.
    QVERIFY(area->DeleteMessage(1));
    QPointer<CEditFrame> guard(editor);
    QVERIFY(editor->SendCommand(editcmd::kSave));
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(area->MessageCount(), 1u);
    QVERIFY(FromOem(area->OpenMessage(1)->body).startsWith(QStringLiteral("Исправлено. Ответ")));

    // And when the message itself is gone, the text goes in as a new message, never over another.
    QVERIFY(TypeAndSaveReply(m_frame, "SU.GENERAL", QStringLiteral("Второй")));
    OpenArea("SU.GENERAL");
    emit Splitter()->msgListDblClick(0);
    editor = NewestEditor();
    QVERIFY(editor && Activate(editor));
    editor->Child()->Editor()->setFocus();
    Type(editor->Child()->Editor(), QStringLiteral("Снова. "));
    QVERIFY(area->DeleteMessage(1));
    const std::string other = area->OpenMessage(1)->body;
    guard = editor;
    QVERIFY(editor->SendCommand(editcmd::kSave));
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(area->MessageCount(), 2u);
    QCOMPARE(area->OpenMessage(1)->body, other);
    QVERIFY(FromOem(area->OpenMessage(2)->body).startsWith(QStringLiteral("Снова. Исправлено.")));
}

void EditFrameTest::openingARowTwiceBringsItsEditorForward()
{
    Start();
    OpenArea("RU.JAM");
    {
        CBoxAnswerer answers({QMessageBox::Yes});
        emit Splitter()->msgListDblClick(0);
        emit Splitter()->msgListDblClick(0);
        QCOMPARE(answers.Texts().size(), 1);
    }
    QCOMPARE(CEditFrame::All().size(), size_t(1));
    QCOMPARE(AreaByTag("RU.JAM")->FindWindow(1), static_cast<void*>(CEditFrame::All().front()));
    // Row -1 (nothing selected) opens nothing.
    emit Splitter()->msgListDblClick(-1);
    QCOMPARE(CEditFrame::All().size(), size_t(1));
    delete CEditFrame::All().front();
    QVERIFY(!AreaByTag("RU.JAM")->FindWindow(1));

    // A rescan replaces the areas: an open editor moves to the new one of the same tag.
    CEditFrame* editor = Reply("RU.JAM");
    QVERIFY(editor);
    QVERIFY(m_frame->SendCommand(cmd::kRescan));
    TEchoArea* renewed = AreaByTag("RU.JAM");
    QCOMPARE(editor->Child()->Area(), renewed);
    QCOMPARE(renewed->FindWindow(0), static_cast<void*>(editor));
    QPointer<CEditFrame> guard(editor);
    QVERIFY(editor->SendCommand(editcmd::kSave));
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(renewed->MessageCount(), 2u);
}

void EditFrameTest::menuShowsTheKeysAndTheWindowKeepsItsSize()
{
    Start();
    CEditFrame* editor = Reply("SU.GENERAL");
    QVERIFY(editor);
    QStringList items;
    for (QAction* top : editor->EditMenuBar()->actions())
        for (QAction* action : top->menu()->actions())
            items << action->text();
    QVERIFY2(items.contains(QStringLiteral("&Сохранить\tF2")), qPrintable(items.join(u'|')));
    QVERIFY(items.contains(QStringLiteral("&Выход\tEsc")));
    QVERIFY(items.contains(QStringLiteral("Отменить\tCtrl+Z")));
    QVERIFY(items.contains(QStringLiteral("Отправить также...")));
    QVERIFY(!editor->ClockPane()->text().isEmpty());
    // "П" at the caret: CP866 with the default settings.
    QCOMPARE(editor->CodePane()->text(), QStringLiteral("#8f (143)"));

    // The text's undo comes from the editor's own menu command.
    Type(editor->Child()->Editor(), QStringLiteral("ab"));
    QVERIFY(editor->CommandState(editcmd::kUndo).enabled);
    QVERIFY(editor->SendCommand(editcmd::kUndo));
    QVERIFY(!editor->Child()->Editor()->Text().starts_with("ab"));

    editor->resize(820, 610);
    CBoxAnswerer answers({QMessageBox::No});
    QVERIFY(editor->close());
    QCOMPARE(GlobalSettings().editWidth, 820);
    editor = Reply("SU.GENERAL");
    QVERIFY(editor);
    QCOMPARE(editor->size(), QSize(820, 610));
}

void EditFrameTest::f1OpensTheManual()
{
    Start();
    CEditFrame* editor = Reply("SU.GENERAL");
    QVERIFY(editor);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    editor->activateWindow();
    QTest::keyClick(editor->Child()->Editor(), Qt::Key_F1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QVERIFY2(catcher.urls[0].toLocalFile().endsWith(QStringLiteral("docs/manual/index.html")),
             qPrintable(catcher.urls[0].toString()));
    CBoxAnswerer answers({QMessageBox::No});
    editor->close();
}

void EditFrameTest::changedEditorSettingsKeepTheText()
{
    Start();
    CEditFrame* editor = Reply("SU.GENERAL");
    QVERIFY(editor);
    CEditWnd* view = editor->Child()->Editor();
    Type(view, QStringLiteral("Ёж "));
    const QString before = Shown(view);
    QVERIFY(view->UseDos());
    // The text is carried into the other code page, and back, and stays what the user sees.
    for (bool useDos : {false, true}) {
        GlobalSettings().editor.useDos = useDos;
        m_frame->SettingsChanged(settings_kind::kEditor, 0);
        QCOMPARE(view->UseDos(), useDos);
        QCOMPARE(Shown(view), before);
        QVERIFY(editor->Child()->IsModified());
    }
    // Another setting changes nothing of the text.
    GlobalSettings().editor.tabSize = 4;
    m_frame->SettingsChanged(settings_kind::kEditor, 0);
    QCOMPARE(Shown(view), before);
    // Tabs and spaces shown from the main window's menu reach the editors too.
    const bool shown = view->ShowTabs();
    QVERIFY(m_frame->SendCommand(cmd::kShowTabs));
    QCOMPARE(view->ShowTabs(), !shown);
}

void EditFrameTest::standardKeysReachTheFocusedField()
{
    Start();
    CEditFrame* editor = Reply("RU.JAM");
    QVERIFY(editor);
    CEditWnd* view = editor->Child()->Editor();
    QApplication::clipboard()->setText(QStringLiteral("из буфера"));
    const QString before = Shown(view);
    // In the text: Ctrl+V pastes (text from another program comes with the paste marks), Ctrl+Z
    // takes it back, Alt+Shift+Backspace brings it again.
    view->setFocus();
    Press(editor, Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(Shown(view).contains(QStringLiteral("из буфера")), qPrintable(Shown(view)));
    QVERIFY(Shown(view).startsWith(QStringLiteral("--- Начало вставки ---")));
    const QString pasted = Shown(view);
    Press(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Shown(view), before);
    Press(editor, Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(Shown(view), pasted);
    // In a header field the same keys act on the field.
    QLineEdit* subject = editor->Child()->HeaderBar()->Subject();
    subject->setFocus();
    subject->end(false);
    Press(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(subject->text(), QStringLiteral("Weekend plansиз буфера"));
    QVERIFY(editor->Child()->HeaderBar()->IsModified());
    // Without the standard keys Ctrl+V is no command of the editor's.
    GlobalSettings().editor.useStdKeys = false;
    QVERIFY(!editor->TranslateKey('V', 2, subject));
    QCOMPARE(*editor->TranslateKey(0x71, 0, subject), uint16_t(editcmd::kSave));  // F2, bound
    GlobalSettings().editor.useStdKeys = true;
    QCOMPARE(*editor->TranslateKey('V', 2, subject), uint16_t(editcmd::kPaste));
}

void EditFrameTest::typedAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("address");
    QTest::newRow("three numbers") << "2:5020/1" << true << "2:5020/1.0";
    QTest::newRow("four numbers, blanks around") << " 2:5020/1.7 " << true << "2:5020/1.7";
    QTest::newRow("largest numbers") << "65535:65535/65535.65535" << true << "65535:65535/65535.65535";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("no node") << "2:5020" << false << "";
    QTest::newRow("number too large") << "2:5020/65536" << false << "";
    QTest::newRow("garbage after it") << "2:5020/1.5x" << false << "";
    QTest::newRow("dot without point") << "2:5020/1." << false << "";
}

void EditFrameTest::typedAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QFETCH(QString, address);
    TFidoAddr a;
    QCOMPARE(ParseTypedAddress(text.toStdString(), a), parses);
    if (parses)
        QCOMPARE(QString::fromStdString(FormatAddress(a)), address);
}

void EditFrameTest::screenshotOfAReply()
{
    Start();
    CEditFrame* editor = Reply("SU.GENERAL");
    QVERIFY(editor);
    editor->resize(760, 560);
    Type(editor->Child()->Editor(), QStringLiteral("Привет! Да, в субботу собираемся у Ивана."));
    Press(editor, Qt::Key_Return);
    Press(editor, Qt::Key_Return);
    QApplication::processEvents();
    const QString folder = QStringLiteral(LV_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(editor->grab().save(folder + QStringLiteral("/editor-reply.png")));
}

QTEST_MAIN(EditFrameTest)
#include "EditFrameTest.moc"
