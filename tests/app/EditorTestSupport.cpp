// Editor test helpers.

#include "EditorTestSupport.h"

#include <QAbstractButton>
#include <QTest>
#include <algorithm>

#include "MainWindowStart.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/EditChild.h"
#include "app/MsgList.h"
#include "app/ProgramSettings.h"
#include "charset/CodePages.h"
#include "config/AreaDescriptions.h"
#include "config/TosserConfig.h"
#include "textview/EditWnd.h"
#include "config/Settings.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"

namespace edittest {

void Type(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window->window())
        target = window;
    QTest::keyClick(target, key, modifiers);
}

CBoxAnswerer::CBoxAnswerer(std::initializer_list<QMessageBox::StandardButton> answers) : m_answers(answers)
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_timer.start();
}

void CBoxAnswerer::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    m_texts << box->text();
    const size_t i = std::min(size_t(m_texts.size()) - 1, m_answers.size() - 1);
    if (QAbstractButton* button = box->button(m_answers[i]))
        button->click();
    else
        box->reject();
}

void WhenDialogShows(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || qobject_cast<QMessageBox*>(dialog) || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

TEchoArea* AreaByTag(const char* tag)
{
    const int row = AreaRow(tag);
    return row < 0 ? nullptr : GlobalSettings().areas[size_t(row)].get();
}

int AreaRow(const char* tag)
{
    const TSettings& s = GlobalSettings();
    for (size_t i = 0; i < s.AreaCount(); ++i)
        if (s.areas[i]->Tag() == tag)
            return int(i);
    return -1;
}

CEditFrame* NewestEditor() { return CEditFrame::All().empty() ? nullptr : CEditFrame::All().back(); }

bool Activate(CEditFrame* editor)
{
    editor->activateWindow();
    QApplication::setActiveWindow(editor);
    return QTest::qWaitForWindowActive(editor);
}

CMainFrame* StartMainWindow(const TEditorFixture& fixture)
{
    CMainFrame* frame = ShowMainWindow(fixture.Dir());
    return QTest::qWaitForWindowExposed(frame) ? frame : nullptr;
}

void CloseMainWindow(QPointer<CMainFrame>& frame)
{
    CEditFrame::DestroyAll();
    if (frame)
        frame->close();
    for (int i = 0; i < 200 && frame; ++i)
        QTest::qWait(10);
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
}

bool TypeAndSaveReply(CMainFrame* frame, const char* tag, const QString& text)
{
    CChildSplitter* splitter = frame->ChildWnd()->Splitter();
    splitter->EchoList()->SelectOnly(AreaRow(tag));
    splitter->MsgList()->SelectOnly(0);
    const size_t before = CEditFrame::All().size();
    if (!frame->SendCommand(cmd::kReply) || CEditFrame::All().size() != before + 1)
        return false;
    QPointer<CEditFrame> editor = NewestEditor();
    if (!QTest::qWaitForWindowExposed(editor) || !Activate(editor))
        return false;
    CEditWnd* view = editor->Child()->Editor();
    view->setFocus();
    Type(view, text);
    Press(editor, Qt::Key_Return);
    Press(editor, Qt::Key_F2);
    for (int i = 0; i < 200 && editor; ++i)
        QTest::qWait(10);
    return editor.isNull();
}

QString FromOem(const std::string& bytes) { return framework::FromCodePage(bytes, charset::kCp866); }

std::string ToOem(const QString& text) { return framework::ToCodePage(text, charset::kCp866); }

}  // namespace edittest
