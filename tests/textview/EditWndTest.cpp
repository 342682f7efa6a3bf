// The editor view over a real buffer, driven by key and input-method events: typing in both code
// pages and refused characters, Enter with quote continuation and auto indent, Tab and block
// indent, Backspace and the quote-aware Delete join, undo steps, the clipboard with its marks, the
// caret report, and find and replace from the view and through the dialogs.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charset/CodePages.h"
#include "config/Settings.h"
#include "textedit/TextBuffer.h"
#include "textview/EditWnd.h"
#include "textview/SearchDialogs.h"
#include "TextPosPrint.h"


namespace {

using Lines = std::vector<std::string>;

std::string Ansi(std::u32string_view text) { return charset::FromUnicode(text, charset::kCp1251); }
std::string Oem(std::u32string_view text) { return charset::FromUnicode(text, charset::kCp866); }

std::string Join(const Lines& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

// A shown editor of 60 x 20 cells over its own buffer.
struct Fixture {
    CTextBuffer buffer;
    std::unique_ptr<CEditWnd> view;

    explicit Fixture(const Lines& lines = {""}, bool useDos = false)
    {
        buffer.ResetToEmpty();
        view = std::make_unique<CEditWnd>();
        view->SetFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        view->SetTabSize(4);
        view->SetUseDos(useDos);
        view->AttachBuffer(&buffer);
        view->resize(60 * view->CharWidth() + 30, 20 * view->LineHeight() + 30);
        view->show();
        view->SetText(Join(lines));
        view->setFocus();
    }
    ~Fixture() { view->DetachBuffer(); }

    Lines Text() const
    {
        Lines lines;
        for (int i = 0; i < buffer.GetLineCount(); ++i)
            lines.emplace_back(buffer.LineText(i) ? std::string(buffer.LineText(i), size_t(buffer.GetLineLength(i))) : "");
        return lines;
    }

    void Caret(TextPos pos)
    {
        view->SetSelectionAnchor(pos);
        view->SetSelection(pos, pos);
        view->MoveCaretTo(pos);
    }

    void Select(TextPos from, TextPos to)
    {
        view->SetSelectionAnchor(from);
        view->SetSelection(from, to);
        view->MoveCaretTo(to);
    }

    // Characters as the keyboard sends them: one key event each, carrying its text.
    void Type(const QString& text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(view.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(view.get(), &release);
        }
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(view.get(), key, mods); }

    int UndoSteps()
    {
        int steps = 0;
        while (view->CanUndo()) {
            view->Undo();
            ++steps;
        }
        return steps;
    }
};

// Runs `action` and closes every message box it opens; returns how many there were.
int CountMessageBoxes(const std::function<void()>& action)
{
    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(10);
    action();
    return boxes;
}

void SetStrings(const char* fileText) { GlobalMessageStrings().Parse(fileText); }

}  // namespace

class EditWndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        SetStrings("CLIPBOARD_BEGIN=<<\\r\\n\nCLIPBOARD_END=\\r\\n>>\nTEXTNOTFOUND=not found\n");
    }

    void typesInTheDisplayCodePage_data()
    {
        QTest::addColumn<bool>("useDos");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("refused");
        QTest::newRow("Cyrillic in CP1251") << false << QStringLiteral("Привет, Ёж!")
                                            << QByteArray::fromStdString(Ansi(U"Привет, Ёж!")) << 0;
        QTest::newRow("Cyrillic in CP866") << true << QStringLiteral("Привет, Ёж!")
                                           << QByteArray::fromStdString(Oem(U"Привет, Ёж!")) << 0;
        QTest::newRow("no CP1251 byte: refused, not '?'") << false << QStringLiteral("aαb") << QByteArray("ab") << 1;
        QTest::newRow("CP1251 but no CP866 byte: refused") << true << QStringLiteral("1€2") << QByteArray("12") << 1;
        QTest::newRow("sign in both code pages") << true << QStringLiteral("№5")
                                                 << QByteArray::fromStdString(Oem(U"№5")) << 0;
        QTest::newRow("control characters ignored") << false << QStringLiteral("a\x01\x7f" "b") << QByteArray("ab") << 0;
    }
    void typesInTheDisplayCodePage()
    {
        QFETCH(bool, useDos);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(int, refused);
        Fixture f({""}, useDos);
        f.Type(typed);
        QCOMPARE(QByteArray::fromStdString(f.view->Text()), stored);
        QCOMPARE(f.view->CaretPosition(), TextPos(int(stored.size()), 0));
        // The same characters as one input-method commit (dead keys, compose, input methods),
        // after a composition that is shown but not stored.
        Fixture g({""}, useDos);
        QInputMethodEvent composing(typed, {});
        QApplication::sendEvent(g.view.get(), &composing);
        QCOMPARE(g.view->PreeditText(), typed);
        QCOMPARE(g.view->Text(), std::string());
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QApplication::sendEvent(g.view.get(), &commit);
        QCOMPARE(QByteArray::fromStdString(g.view->Text()), stored);
        QCOMPARE(g.view->PreeditText(), QString());
        QCOMPARE(g.view->TypeText(typed), refused);
    }

    void typingReplacesTheSelectionAndIgnoresAltKeys()
    {
        Fixture f({"one two three"});
        f.Select(TextPos(4, 0), TextPos(7, 0));
        f.Type(QStringLiteral("2"));
        QCOMPARE(f.Text(), (Lines{"one 2 three"}));
        QTest::keyClick(f.view.get(), Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(f.view.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.Text(), (Lines{"one 2 three"}));
    }

    void enterContinuesQuotesAndIndents_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("autoIndent");
        QTest::addColumn<QByteArray>("upper");
        QTest::addColumn<QByteArray>("lower");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("inside a quote, before a word") << QByteArray(" AB> one two") << 9 << false
                                                       << QByteArray(" AB> one ") << QByteArray(" AB> two") << 5;
        QTest::newRow("inside a quote, on the blank") << QByteArray(" AB> one   two") << 8 << false
                                                      << QByteArray(" AB> one   ") << QByteArray(" AB> two") << 5;
        QTest::newRow("deeper quote keeps all marks") << QByteArray("AB>> x y") << 6 << false
                                                      << QByteArray("AB>> x ") << QByteArray("AB>> y") << 5;
        QTest::newRow("end of a quote, no indent") << QByteArray(" AB> one two") << 12 << false
                                                   << QByteArray(" AB> one two") << QByteArray() << 0;
        QTest::newRow("start of a quote") << QByteArray(" AB> one two") << 0 << false << QByteArray()
                                          << QByteArray(" AB> one two") << 0;
        QTest::newRow("auto indent copies leading blanks") << QByteArray("    text") << 8 << true
                                                           << QByteArray("    text") << QByteArray("    ") << 4;
        QTest::newRow("auto indent off") << QByteArray("    text") << 8 << false << QByteArray("    text")
                                         << QByteArray() << 0;
        QTest::newRow("not a quote: comma first") << QByteArray("a, b> c") << 5 << false << QByteArray("a, b>")
                                                  << QByteArray(" c") << 0;
    }
    void enterContinuesQuotesAndIndents()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, caret);
        QFETCH(bool, autoIndent);
        QFETCH(QByteArray, upper);
        QFETCH(QByteArray, lower);
        QFETCH(int, caretAfter);
        Fixture f({line.toStdString(), "next"});
        f.view->SetAutoIndent(autoIndent);
        f.Caret(TextPos(caret, 0));
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Text(), (Lines{upper.toStdString(), lower.toStdString(), "next"}));
        QCOMPARE(f.view->CaretPosition(), TextPos(caretAfter, 1));
        QCOMPARE(f.UndoSteps(), 1);
        QCOMPARE(f.Text(), (Lines{line.toStdString(), "next"}));
    }

    void enterWithCtrlIsLeftToTheFrame()
    {
        Fixture f({"abc"});
        f.Caret(TextPos(1, 0));
        f.Key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.Text(), (Lines{"abc"}));
    }

    void deleteJoinsLines_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("joined");
        QTest::newRow("quoted with the same prefix") << QByteArray(" AB> one") << QByteArray(" AB> two")
                                                     << QByteArray(" AB> onetwo");
        QTest::newRow("deeper prefix and tabs") << QByteArray("AB> x") << QByteArray("AB>>\t y") << QByteArray("AB> xy");
        QTest::newRow("plain lines") << QByteArray("abc") << QByteArray(" def") << QByteArray("abc def");
        QTest::newRow("greater-than after a comma is text") << QByteArray("a") << QByteArray("x, y > z")
                                                            << QByteArray("ax, y > z");
        QTest::newRow("greater-than past 15 bytes is text") << QByteArray("a")
                                                            << QByteArray("0123456789abcdef> z")
                                                            << QByteArray("a0123456789abcdef> z");
    }
    void deleteJoinsLines()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, joined);
        Fixture f({first.toStdString(), second.toStdString()});
        f.Caret(TextPos(int(first.size()), 0));
        f.Key(Qt::Key_Delete);
        QCOMPARE(f.Text(), (Lines{joined.toStdString()}));
        QCOMPARE(f.view->CaretPosition(), TextPos(int(first.size()), 0));
    }

    void deleteAndBackspaceAtTheEdges()
    {
        Fixture f({"ab", "cd"});
        f.Caret(TextPos(2, 1));
        f.Key(Qt::Key_Delete);  // end of the last line
        f.Caret(TextPos(0, 0));
        f.Key(Qt::Key_Backspace);  // start of the text
        QCOMPARE(f.Text(), (Lines{"ab", "cd"}));
        f.Caret(TextPos(0, 1));
        f.Key(Qt::Key_Backspace);  // joins with the line above
        QCOMPARE(f.Text(), (Lines{"abcd"}));
        QCOMPARE(f.view->CaretPosition(), TextPos(2, 0));
        f.Key(Qt::Key_Delete);
        QCOMPARE(f.Text(), (Lines{"abd"}));
        // Backspace leaves a selection alone; Delete removes it; Shift+Delete is the frame's cut.
        f.Select(TextPos(0, 0), TextPos(2, 0));
        f.Key(Qt::Key_Backspace);
        f.Key(Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(f.Text(), (Lines{"abd"}));
        f.Key(Qt::Key_Delete);
        QCOMPARE(f.Text(), (Lines{"d"}));
        QCOMPARE(f.view->CaretPosition(), TextPos(0, 0));
    }

    void tabIndentsTheCaretOrABlock()
    {
        Fixture f({"l0", "l1", "l2", "l3", "l4", "l5"});
        f.Caret(TextPos(1, 0));
        f.Key(Qt::Key_Tab);
        QCOMPARE(f.Text()[0], std::string("l\t0"));  // Tab stays in the text
        // A block from column 0 of line 2 to column 0 of line 5: lines 2-4, one undo step.
        f.view->SetReplaceTabs(true);
        f.Select(TextPos(0, 2), TextPos(0, 5));
        f.Key(Qt::Key_Tab);
        QCOMPARE(f.Text(), (Lines{"l\t0", "l1", "    l2", "    l3", "    l4", "l5"}));
        TextPos first;
        TextPos last;
        f.view->GetSelection(first, last);
        QCOMPARE(first, TextPos(0, 2));
        QCOMPARE(last, TextPos(0, 5));
        // Again with tabs, a block that ends inside the last line of the text.
        f.view->SetReplaceTabs(false);
        f.Select(TextPos(1, 4), TextPos(1, 5));
        f.Key(Qt::Key_Tab);
        QCOMPARE(f.Text(), (Lines{"l\t0", "l1", "    l2", "    l3", "\t    l4", "\tl5"}));
        f.view->GetSelection(first, last);
        QCOMPARE(first, TextPos(0, 4));
        QCOMPARE(last, TextPos(3, 5));
        f.view->Undo();
        f.view->Undo();
        QCOMPARE(f.Text(), (Lines{"l\t0", "l1", "l2", "l3", "l4", "l5"}));
    }

    void undoStepsFollowWordsAndSpaces()
    {
        Fixture f;
        f.Type(QStringLiteral("ab cd"));
        f.view->Undo();
        QCOMPARE(f.Text(), (Lines{"ab"}));
        f.view->Undo();
        QCOMPARE(f.Text(), (Lines{""}));
        QVERIFY(!f.view->IsModified());
        f.view->Redo();
        QCOMPARE(f.Text(), (Lines{"ab"}));
        QVERIFY(f.view->IsModified());
        QCOMPARE(f.view->CaretPosition(), TextPos(2, 0));
        // A word typed somewhere else is a step of its own.
        Fixture g({"xxxx"});
        g.Caret(TextPos(4, 0));
        g.Type(QStringLiteral("ab"));
        g.Caret(TextPos(0, 0));
        g.Type(QStringLiteral("cd"));
        g.view->Undo();
        QCOMPARE(g.Text(), (Lines{"xxxxab"}));
    }

    void loadedTextCannotBeUndone()
    {
        Fixture f({"first", "second"});
        QVERIFY(!f.view->CanUndo());
        QVERIFY(!f.view->IsModified());
        QCOMPARE(f.view->Text(), std::string("first\r\nsecond"));
        f.view->SetText("x\ry");
        QCOMPARE(f.Text(), (Lines{"x", "y"}));
        QCOMPARE(f.view->CaretPosition(), TextPos(0, 0));
        // A NUL inside the text does not cut off the rest.
        f.view->SetText(std::string_view("a\0b\r\nc", 6));
        QCOMPARE(f.Text(), (Lines{"a b", "c"}));
        f.view->InsertTextAtCaret(std::string("1\0" "2", 3));
        QCOMPARE(f.Text(), (Lines{"1 2a b", "c"}));
        QCOMPARE(f.view->CaretPosition(), TextPos(3, 0));
    }

    void readOnlyBufferTakesNoEdits()
    {
        Fixture f({"keep"});
        f.buffer.SetReadOnly(true);
        f.Caret(TextPos(4, 0));
        f.Type(QStringLiteral("x"));
        f.Key(Qt::Key_Return);
        f.Key(Qt::Key_Backspace);
        f.Key(Qt::Key_Tab);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        f.view->Paste();
        QCOMPARE(f.Text(), (Lines{"keep"}));
        framework::TCmdUI paste{editcmd::kPaste};
        QVERIFY(f.view->OnUpdateCommand(paste));
        QVERIFY(!paste.enabled);
    }

    void clipboardRoundTrip_data()
    {
        QTest::addColumn<bool>("useDos");
        QTest::newRow("CP1251") << false;
        QTest::newRow("CP866") << true;
    }
    void clipboardRoundTrip()
    {
        QFETCH(bool, useDos);
        const std::string word = useDos ? Oem(U"Слово") : Ansi(U"Слово");
        Fixture f({word + " two", "three"}, useDos);
        // Cut and paste back: the view's own text gets no marks, whatever the code page.
        f.Select(TextPos(0, 0), TextPos(5, 0));
        f.view->Cut();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Слово"));
        QCOMPARE(f.Text(), (Lines{" two", "three"}));
        f.Caret(TextPos(0, 1));
        f.view->Paste();
        QCOMPARE(f.Text(), (Lines{" two", word + "three"}));
        QCOMPARE(f.view->CaretPosition(), TextPos(5, 1));
        // Text of another program, several lines, over a selection: one undo step, and marked
        // off when the view shows CP866.
        QGuiApplication::clipboard()->setText(QStringLiteral("Чужой\nтекст"));
        f.Select(TextPos(0, 0), TextPos(4, 0));
        f.view->Paste();
        const std::string a = useDos ? Oem(U"Чужой") : Ansi(U"Чужой");
        const std::string b = useDos ? Oem(U"текст") : Ansi(U"текст");
        if (useDos)
            QCOMPARE(f.Text(), (Lines{"<<", a, b, ">>", word + "three"}));
        else
            QCOMPARE(f.Text(), (Lines{a, b, word + "three"}));
        f.view->Undo();
        QCOMPARE(f.Text(), (Lines{" two", word + "three"}));
    }

    void editCommandsFollowTheState()
    {
        Fixture f({"abc"});
        auto state = [&](unsigned id) {
            framework::TCmdUI ui{id};
            f.view->OnUpdateCommand(ui);
            return ui.enabled;
        };
        QGuiApplication::clipboard()->clear();
        QVERIFY(!state(editcmd::kUndo) && !state(editcmd::kRedo) && !state(editcmd::kCopy) &&
                !state(editcmd::kCut) && !state(editcmd::kPaste));
        QVERIFY(f.view->OnCommand(editcmd::kSelectAll));
        QVERIFY(state(editcmd::kCopy) && state(editcmd::kCut));
        QVERIFY(f.view->OnCommand(editcmd::kCopy));
        QVERIFY(state(editcmd::kPaste));
        QVERIFY(f.view->OnCommand(editcmd::kCut));
        QCOMPARE(f.Text(), (Lines{""}));
        QVERIFY(state(editcmd::kUndo));
        QVERIFY(f.view->OnCommand(editcmd::kUndo));
        QCOMPARE(f.Text(), (Lines{"abc"}));
        QVERIFY(state(editcmd::kRedo));
        QVERIFY(f.view->OnCommand(editcmd::kRedo));
        QCOMPARE(f.Text(), (Lines{""}));
        QVERIFY(!f.view->OnCommand(32785));
    }

    void contextMenuRunsTheEditCommands()
    {
        Fixture f({"abc"});
        f.Select(TextPos(0, 0), TextPos(3, 0));
        QGuiApplication::clipboard()->clear();
        QStringList enabled;
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->isEnabled())
                    enabled << action->text();
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Вы&резать"))
                    menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), f.view->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.view->viewport(), &event);
        QCOMPARE(enabled, (QStringList{QStringLiteral("&Копировать"), QStringLiteral("Вы&резать"),
                                       QStringLiteral("Выделить всё")}));
        QCOMPARE(f.Text(), (Lines{""}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    }

    void caretReportForTheStatusBar()
    {
        Fixture f({"ab", "c"});
        QSignalSpy spy(f.view.get(), &CEditWnd::caretChanged);
        f.Caret(TextPos(1, 0));
        QCOMPARE(f.view->CharCodeAtCaret(), unsigned('b'));
        f.Key(Qt::Key_End);
        QCOMPARE(f.view->CharCodeAtCaret(), 10u);
        f.Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.view->CharCodeAtCaret(), 0u);
        QVERIFY(spy.size() >= 3);
        QCOMPARE(spy.last().at(0).value<TextPos>(), TextPos(1, 1));
        QCOMPARE(spy.last().at(1).toUInt(), 0u);
        // Deleting under a caret that stays changes the code it reports.
        f.Caret(TextPos(0, 0));
        spy.clear();
        f.Key(Qt::Key_Delete);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.last().at(1).toUInt(), unsigned('b'));
    }

    void findNextSelectsAndReportsNotFound()
    {
        Fixture f({"one two", "end", "start two"});
        TTextSearchOpts options;
        options.text = "two";
        QVERIFY(f.view->FindNext(options));
        TextPos first;
        TextPos last;
        f.view->GetSelection(first, last);
        QCOMPARE(first, TextPos(4, 0));
        QCOMPARE(f.view->CaretPosition(), TextPos(7, 0));
        QVERIFY(f.view->FindNext(options));
        QCOMPARE(f.view->CaretPosition(), TextPos(9, 2));
        // Nothing further: the message, and nothing moves; no wrap to the top.
        QCOMPARE(CountMessageBoxes([&] { QVERIFY(!f.view->FindNext(options)); }), 1);
        QCOMPARE(f.view->CaretPosition(), TextPos(9, 2));
        // A pattern across a line break selects both lines.
        options.text = "end\\nstart";
        options.useRegexp = true;
        f.Caret(TextPos(0, 0));
        QVERIFY(f.view->FindNext(options));
        f.view->GetSelection(first, last);
        QCOMPARE(first, TextPos(0, 1));
        QCOMPARE(last, TextPos(5, 2));
    }

    void replaceNextAndReplaceAll()
    {
        Fixture f({"a cat, a Cat", "cat"});
        TTextReplOpts options;
        options.text = "cat";
        options.replacement = "dog";
        QCOMPARE(f.view->ReplaceNext(options, false), 1);
        QCOMPARE(f.Text(), (Lines{"a dog, a Cat", "cat"}));
        TextPos first;
        TextPos last;
        f.view->GetSelection(first, last);
        QCOMPARE(first, TextPos(2, 0));
        QCOMPARE(last, TextPos(5, 0));
        QCOMPARE(f.view->ReplaceNext(options, true), 2);
        QCOMPARE(f.Text(), (Lines{"a dog, a dog", "dog"}));
        QCOMPARE(CountMessageBoxes([&] { QCOMPARE(f.view->ReplaceNext(options, false), 0); }), 1);
        QCOMPARE(CountMessageBoxes([&] { QCOMPARE(f.view->ReplaceNext(options, true), 0); }), 0);
        // An empty match ends replace all instead of looping.
        options.text = "a*";
        options.useRegexp = true;
        f.Caret(TextPos(0, 0));
        QCOMPARE(f.view->ReplaceNext(options, true), 1);
        QCOMPARE(f.Text(), (Lines{"dog dog, a dog", "dog"}));
    }

    void dialogsRunTheirSearchesAndKeepTheOptions()
    {
        Fixture f({Ansi(U"Один два"), Ansi(U"один")});
        SetTextSearchUsed(false);
        GlobalSettings().textSearch = TTextSearchOpts();
        GlobalSettings().textReplace = TTextReplOpts();
        // Find next before any search opens the find dialog.
        f.view->OnCommand(editcmd::kFindNext);
        CSearchDialog* find = f.view->FindDialog();
        QVERIFY(find && find->isVisible() && !find->isModal());
        find->findChild<QLineEdit*>(QStringLiteral("id1025"))->setText(QStringLiteral("один"));
        find->findChild<QCheckBox*>(QStringLiteral("id1033"))->setChecked(false);
        QVERIFY(!find->findChild<QCheckBox*>(QStringLiteral("id1153"))->isEnabled());
        find->findChild<QPushButton*>(QStringLiteral("id1030"))->click();
        QVERIFY(TextSearchWasUsed());
        QCOMPARE(GlobalSettings().textSearch.text, Ansi(U"один"));
        QCOMPARE(f.view->CaretPosition(), TextPos(4, 0));  // case ignored: "Один"
        QVERIFY(find->isVisible());
        f.view->OnCommand(editcmd::kFindNext);  // now a search
        QCOMPARE(f.view->CaretPosition(), TextPos(4, 1));
        QTest::keyClick(find, Qt::Key_Escape);
        QTRY_VERIFY(!f.view->FindDialog());

        // Replace: case set in this dialog holds, not the find dialog's.
        f.Caret(TextPos(0, 0));
        f.view->OnCommand(editcmd::kReplace);
        CReplaceDialog* replace = f.view->ReplaceDialog();
        QVERIFY(replace && replace->isVisible());
        replace->findChild<QLineEdit*>(QStringLiteral("id1036"))->setText(QStringLiteral("один"));
        replace->findChild<QLineEdit*>(QStringLiteral("id1027"))->setText(QStringLiteral("1"));
        replace->findChild<QCheckBox*>(QStringLiteral("id1033"))->setChecked(true);
        replace->findChild<QPushButton*>(QStringLiteral("id1"))->click();
        QCOMPARE(f.Text(), (Lines{Ansi(U"Один два"), "1"}));
        QVERIFY(replace->isVisible());
        const TTextReplOpts& kept = GlobalSettings().textReplace;
        QVERIFY(kept.caseSensitive && !kept.useRegexp);
        QCOMPARE(kept.replacement, std::string("1"));

        // Replace all closes the dialog.
        f.Caret(TextPos(0, 0));
        replace->findChild<QCheckBox*>(QStringLiteral("id1033"))->setChecked(false);
        replace->findChild<QLineEdit*>(QStringLiteral("id1036"))->setText(QStringLiteral("ДВА"));
        replace->findChild<QPushButton*>(QStringLiteral("id1154"))->click();
        QCOMPARE(f.Text(), (Lines{Ansi(U"Один 1"), "1"}));
        QTRY_VERIFY(!f.view->ReplaceDialog());
        // A new dialog opens with the kept options.
        f.view->ShowReplaceDialog();
        QCOMPARE(f.view->ReplaceDialog()->findChild<QLineEdit*>(QStringLiteral("id1036"))->text(),
                 QStringLiteral("ДВА"));
    }
};

QTEST_MAIN(EditWndTest)
#include "EditWndTest.moc"
