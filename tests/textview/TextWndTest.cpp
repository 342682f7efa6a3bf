// The text view over a real buffer: caret and point mappings, wrapping at the view's width,
// keyboard and mouse navigation, selection, scrolling, resizing and the clipboard.

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "textedit/TextBuffer.h"
#include "textview/TextRenderer.h"
#include "textview/TextWnd.h"
#include "TextPosPrint.h"

namespace {

struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

// A buffer and a shown view of `columns` x `rows` cells.
struct Fixture {
    CTextBuffer buffer;
    std::unique_ptr<CTextWnd> view;

    Fixture(const char* text, int columns, int rows, bool wrap = false, int wrapWidth = -1)
    {
        buffer.ResetToEmpty();
        int endLine = 0;
        int endChar = 0;
        buffer.InsertText(nullptr, 0, 0, text, endLine, endChar);
        buffer.ClearUndo();
        view = std::make_unique<CTextWnd>();
        view->setFrameShape(QFrame::NoFrame);
        view->SetFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        view->SetTabSize(4);
        view->SetWordWrap(wrap);
        view->SetWrapWidth(wrapWidth);
        view->AttachBuffer(&buffer);
        view->show();
        Resize(columns, rows);
    }
    ~Fixture()
    {
        view->DetachBuffer();
    }

    void Resize(int columns, int rows)
    {
        const int extraW = view->width() - view->viewport()->width();
        const int extraH = view->height() - view->viewport()->height();
        view->resize(columns * view->CharWidth() + extraW, rows * view->LineHeight() + extraH);
        // Showing or hiding a bar changes the viewport once more.
        const int againW = view->width() - view->viewport()->width();
        const int againH = view->height() - view->viewport()->height();
        view->resize(columns * view->CharWidth() + againW, rows * view->LineHeight() + againH);
    }

    void Press(const std::vector<Keys>& keys)
    {
        for (const Keys& k : keys)
            QTest::keyClick(view.get(), k.key, k.mods);
    }

    std::string Clipboard() const { return QGuiApplication::clipboard()->text().toStdString(); }
};

std::string LongText(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "line " + std::to_string(i) + " with some words to wrap around";
        if (i + 1 < lines)
            text += "\r\n";
    }
    return text;
}

}  // namespace

class TextWndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void caretAndPointRoundTrip_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("offset");
        QTest::newRow("no wrap") << false << 0;
        QTest::newRow("no wrap, scrolled right") << false << 3;
        QTest::newRow("wrapped rows") << true << 0;
    }
    void caretAndPointRoundTrip()
    {
        QFETCH(bool, wrap);
        QFETCH(int, offset);
        Fixture f("a\tbc defghij klmnopqrstuvwxyz\r\n\r\n\tx y\tz and a longer tail", 10, 8, wrap);
        f.view->ScrollLeftToColumn(offset);
        QCOMPARE(f.view->HorizontalOffset(), offset);
        int checked = 0;
        for (int line = 0; line < f.buffer.GetLineCount(); ++line) {
            for (int ch = 0; ch <= f.buffer.GetLineLength(line); ++ch) {
                const TextPos pos(ch, line);
                if (f.view->DisplayColumn(pos) < offset)
                    continue;
                const QPoint point = f.view->TextPosToPoint(pos);
                const TextPos back = f.view->PointToTextPos(point);
                if (!(back == pos))
                    QFAIL(qPrintable(QStringLiteral("(%1,%2) -> (%3,%4) -> (%5,%6)")
                                         .arg(ch).arg(line).arg(point.x()).arg(point.y()).arg(back.x).arg(back.y)));
                ++checked;
            }
        }
        QVERIFY(checked > 40);
    }

    void clickOnRightHalfPlacesCaretAfterCharacter()
    {
        Fixture f("abcdef", 20, 4);
        const int cw = f.view->CharWidth();
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(2 * cw + cw / 4, 2));
        QCOMPARE(f.view->CaretPosition(), TextPos(2, 0));
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(2 * cw + 3 * cw / 4, 2));
        QCOMPARE(f.view->CaretPosition(), TextPos(3, 0));
        // Far right of the text and below the last line: the end of the last line.
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(18 * cw, 3 * f.view->LineHeight()));
        QCOMPARE(f.view->CaretPosition(), TextPos(6, 0));
    }

    void wrapsAtTheViewWidth()
    {
        Fixture f("abcd efghijkl\r\nwwwwwwwwwwwwwwwwwwwwwwwww", 10, 6, true);
        QCOMPARE(f.view->VisibleColumnCount(), 10);
        QCOMPARE(f.view->TotalRowCount(0), 2);
        QCOMPARE(f.view->TotalRowCount(1), 3);
        QCOMPARE(f.view->GetScreenLineCount(), 5);
        std::vector<int> starts;
        f.view->RowStarts(1, starts);
        QCOMPARE(starts, (std::vector<int>{0, 9, 19}));
        // No horizontal bar when the rows follow the window's width.
        QCOMPARE(f.view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(f.view->FirstRowOfLine(1), 2);
        int rowInLine = -1;
        QCOMPARE(f.view->LineOfRow(3, &rowInLine), 1);
        QCOMPARE(rowInLine, 1);

        // A wider window rewraps.
        f.Resize(20, 6);
        QCOMPARE(f.view->TotalRowCount(0), 1);
        QCOMPARE(f.view->TotalRowCount(1), 2);

        // A fixed wrap width ignores the window and brings the horizontal bar back.
        f.view->SetWrapWidth(10);
        QCOMPARE(f.view->TotalRowCount(0), 2);
        QCOMPARE(f.view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void resizeKeepsTheTopText()
    {
        Fixture f(LongText(40).c_str(), 20, 5, true);
        f.view->ScrollTopToRow(37);
        const TextPos top = f.view->PointToTextPos(QPoint(0, 0));
        QVERIFY(top.y > 5);
        f.Resize(13, 5);
        QCOMPARE(f.view->TopRow(), f.view->RowOfPosition(top));
        const TextPos after = f.view->PointToTextPos(QPoint(0, 0));
        QCOMPARE(after.y, top.y);
        QVERIFY(after.x <= top.x);
        f.Resize(31, 7);
        QCOMPARE(f.view->TopRow(), f.view->RowOfPosition(top));
        QCOMPARE(f.view->verticalScrollBar()->value(), std::min(f.view->TopRow(), f.view->verticalScrollBar()->maximum()));
    }

    void keyboardNavigation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextPos>("start");
        QTest::addColumn<std::vector<Keys>>("keys");
        QTest::addColumn<TextPos>("caret");
        QTest::addColumn<TextPos>("selFirst");
        QTest::addColumn<TextPos>("selLast");

        const QString two = QStringLiteral("one two  three\r\n  four");
        const auto S = Qt::ShiftModifier;
        const auto C = Qt::ControlModifier;
        QTest::newRow("Left at text start") << two << TextPos(0, 0) << std::vector<Keys>{{Qt::Key_Left}}
                                            << TextPos(0, 0) << TextPos(0, 0) << TextPos(0, 0);
        QTest::newRow("Right at text end") << two << TextPos(6, 1) << std::vector<Keys>{{Qt::Key_Right}}
                                           << TextPos(6, 1) << TextPos(6, 1) << TextPos(6, 1);
        QTest::newRow("Right off a line end") << two << TextPos(14, 0) << std::vector<Keys>{{Qt::Key_Right}}
                                              << TextPos(0, 1) << TextPos(0, 1) << TextPos(0, 1);
        QTest::newRow("Left off a line start") << two << TextPos(0, 1) << std::vector<Keys>{{Qt::Key_Left}}
                                               << TextPos(14, 0) << TextPos(14, 0) << TextPos(14, 0);
        QTest::newRow("Shift+Right three times")
            << two << TextPos(2, 0) << std::vector<Keys>{{Qt::Key_Right, S}, {Qt::Key_Right, S}, {Qt::Key_Right, S}}
            << TextPos(5, 0) << TextPos(2, 0) << TextPos(5, 0);
        QTest::newRow("Left collapses to the first end")
            << two << TextPos(2, 0)
            << std::vector<Keys>{{Qt::Key_Right, S}, {Qt::Key_Right, S}, {Qt::Key_Right, S}, {Qt::Key_Left}}
            << TextPos(2, 0) << TextPos(2, 0) << TextPos(2, 0);
        QTest::newRow("Right collapses to the last end")
            << two << TextPos(5, 0) << std::vector<Keys>{{Qt::Key_Left, S}, {Qt::Key_Left, S}, {Qt::Key_Right}}
            << TextPos(5, 0) << TextPos(5, 0) << TextPos(5, 0);
        QTest::newRow("Ctrl+Right skips word and blanks") << two << TextPos(4, 0) << std::vector<Keys>{{Qt::Key_Right, C}}
                                                          << TextPos(9, 0) << TextPos(9, 0) << TextPos(9, 0);
        QTest::newRow("Ctrl+Left to the word start") << two << TextPos(9, 0) << std::vector<Keys>{{Qt::Key_Left, C}}
                                                     << TextPos(4, 0) << TextPos(4, 0) << TextPos(4, 0);
        QTest::newRow("Ctrl+Left from a line start") << two << TextPos(0, 1) << std::vector<Keys>{{Qt::Key_Left, C}}
                                                     << TextPos(9, 0) << TextPos(9, 0) << TextPos(9, 0);
        QTest::newRow("Ctrl+Right from a line end") << two << TextPos(14, 0) << std::vector<Keys>{{Qt::Key_Right, C}}
                                                    << TextPos(0, 1) << TextPos(0, 1) << TextPos(0, 1);
        QTest::newRow("Home to the first non-blank") << two << TextPos(5, 1) << std::vector<Keys>{{Qt::Key_Home}}
                                                     << TextPos(2, 1) << TextPos(2, 1) << TextPos(2, 1);
        QTest::newRow("Home twice to the line start") << two << TextPos(5, 1)
                                                      << std::vector<Keys>{{Qt::Key_Home}, {Qt::Key_Home}}
                                                      << TextPos(0, 1) << TextPos(0, 1) << TextPos(0, 1);
        QTest::newRow("End") << two << TextPos(1, 0) << std::vector<Keys>{{Qt::Key_End}}
                             << TextPos(14, 0) << TextPos(14, 0) << TextPos(14, 0);
        QTest::newRow("Ctrl+End and Ctrl+Home") << two << TextPos(3, 0)
                                                << std::vector<Keys>{{Qt::Key_End, C}, {Qt::Key_Home, C, }}
                                                << TextPos(0, 0) << TextPos(0, 0) << TextPos(0, 0);
        QTest::newRow("Shift+Ctrl+End selects to the end") << two << TextPos(3, 0)
                                                           << std::vector<Keys>{{Qt::Key_End, C | S}}
                                                           << TextPos(6, 1) << TextPos(3, 0) << TextPos(6, 1);
        QTest::newRow("Down keeps the ideal column over a short line")
            << QStringLiteral("abcdefgh\r\nab\r\nabcdefgh") << TextPos(6, 0)
            << std::vector<Keys>{{Qt::Key_Down}, {Qt::Key_Down}} << TextPos(6, 2) << TextPos(6, 2) << TextPos(6, 2);
        QTest::newRow("Down stops at the line end") << QStringLiteral("abcdefgh\r\nab") << TextPos(6, 0)
                                                    << std::vector<Keys>{{Qt::Key_Down}} << TextPos(2, 1)
                                                    << TextPos(2, 1) << TextPos(2, 1);
        QTest::newRow("Up on the first row stays") << two << TextPos(3, 0) << std::vector<Keys>{{Qt::Key_Up}}
                                                   << TextPos(3, 0) << TextPos(3, 0) << TextPos(3, 0);
        QTest::newRow("Up collapses to the first end first")
            << two << TextPos(3, 1) << std::vector<Keys>{{Qt::Key_Left, S}, {Qt::Key_Up}}
            << TextPos(2, 0) << TextPos(2, 0) << TextPos(2, 0);
        QTest::newRow("Ideal column follows a tab") << QStringLiteral("\tx\r\nabcdefgh") << TextPos(1, 0)
                                                    << std::vector<Keys>{{Qt::Key_Down}} << TextPos(4, 1)
                                                    << TextPos(4, 1) << TextPos(4, 1);
        QTest::newRow("Ctrl+A selects everything") << two << TextPos(3, 0) << std::vector<Keys>{{Qt::Key_A, C}}
                                                   << TextPos(6, 1) << TextPos(0, 0) << TextPos(6, 1);
    }
    void keyboardNavigation()
    {
        QFETCH(QString, text);
        QFETCH(TextPos, start);
        QFETCH(std::vector<Keys>, keys);
        QFETCH(TextPos, caret);
        QFETCH(TextPos, selFirst);
        QFETCH(TextPos, selLast);
        Fixture f(text.toLatin1().constData(), 30, 6);
        f.view->MoveCaretTo(start);
        f.view->SetSelectionAnchor(start);
        f.Press(keys);
        QCOMPARE(f.view->CaretPosition(), caret);
        TextPos first;
        TextPos last;
        f.view->GetSelection(first, last);
        QCOMPARE(first, selFirst);
        QCOMPARE(last, selLast);
    }

    void homeAndEndWorkOnWrappedRows()
    {
        // Rows "abcdefgh " and "  xy" at ten columns: the second row starts with two blanks.
        Fixture f("abcdefgh   xy", 10, 4, true, 10);
        std::vector<int> starts;
        f.view->RowStarts(0, starts);
        QCOMPARE(starts, (std::vector<int>{0, 9}));
        f.view->MoveCaretTo(TextPos(1, 0));
        f.Press({{Qt::Key_End}});
        QCOMPARE(f.view->CaretPosition(), TextPos(8, 0));  // before the next row's start
        QCOMPARE(f.view->RowOfPosition(f.view->CaretPosition()), 0);
        f.view->MoveCaretTo(TextPos(12, 0));
        f.Press({{Qt::Key_Home}});
        QCOMPARE(f.view->CaretPosition(), TextPos(11, 0));
        f.Press({{Qt::Key_Home}});
        QCOMPARE(f.view->CaretPosition(), TextPos(9, 0));
        f.Press({{Qt::Key_End}});
        QCOMPARE(f.view->CaretPosition(), TextPos(13, 0));
        f.Press({{Qt::Key_Up}});
        QCOMPARE(f.view->CaretPosition(), TextPos(4, 0));
    }

    void pageMovesNeverPassTheLastRow()
    {
        Fixture f(LongText(30).c_str(), 60, 10);
        QCOMPARE(f.view->VisibleRowCount(), 10);
        f.Press({{Qt::Key_PageDown}});
        QCOMPARE(f.view->TopRow(), 9);
        QCOMPARE(f.view->CaretPosition().y, 9);
        for (int i = 0; i < 6; ++i)
            f.Press({{Qt::Key_PageDown}});
        QVERIFY(f.view->TopRow() <= f.view->GetScreenLineCount() - 1);
        QCOMPARE(f.view->CaretPosition().y, 29);
        f.Press({{Qt::Key_PageUp}});
        QCOMPARE(f.view->CaretPosition().y, 20);
        for (int i = 0; i < 6; ++i)
            f.Press({{Qt::Key_PageUp}});
        QCOMPARE(f.view->TopRow(), 0);
        QCOMPARE(f.view->CaretPosition().y, 0);

        // The viewer's commands.
        f.view->OnTextEnd();
        QCOMPARE(f.view->CaretPosition(), TextPos(f.buffer.GetLineLength(29), 29));
        QCOMPARE(f.view->TopRow(), 20);
        f.view->ScrollLineDown();
        QCOMPARE(f.view->TopRow(), 21);
        f.view->OnTextBegin();
        QCOMPARE(f.view->TopRow(), 0);
        f.view->ScrollLineUp();
        QCOMPARE(f.view->TopRow(), 0);
    }

    void scrollBarRequests()
    {
        Fixture f(LongText(30).c_str(), 60, 10);
        QScrollBar* bar = f.view->verticalScrollBar();
        QVERIFY(bar->isEnabled());
        QCOMPARE(bar->maximum(), 20);
        QCOMPARE(bar->pageStep(), 10);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(f.view->TopRow(), 9);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(f.view->TopRow(), 10);
        QCOMPARE(bar->value(), 10);
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(f.view->TopRow(), 0);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(f.view->TopRow(), 21);

        // Everything fits: the bar is disabled and the text returns to the top.
        f.Resize(60, 40);
        QCOMPARE(f.view->TopRow(), 0);
        QVERIFY(!bar->isEnabled());
        // Short lines leave nothing to scroll sideways either.
        Fixture narrow("short\r\nlines", 20, 4);
        QVERIFY(!narrow.view->horizontalScrollBar()->isEnabled());
    }

    void scrollIntoViewFollowsTheCaretSideways()
    {
        Fixture f("0123456789012345678901234567890123456789", 10, 3);
        f.view->MoveCaretTo(TextPos(0, 0));
        for (int i = 0; i < 25; ++i)
            f.Press({{Qt::Key_Right}});
        QCOMPARE(f.view->HorizontalOffset(), 15);
        f.Press({{Qt::Key_Home}});
        QCOMPARE(f.view->HorizontalOffset(), 0);
    }

    void bufferChangesCarryCaretAndTopText()
    {
        Fixture f("abcdefgh\r\nline one\r\nline two\r\nline three\r\nline four", 20, 2);
        f.view->MoveCaretTo(TextPos(5, 2));
        f.view->SetSelectionAnchor(TextPos(5, 2));
        QVERIFY(f.buffer.DeleteText(nullptr, 0, 3, 2, 1));
        QCOMPARE(f.view->CaretPosition(), TextPos(7, 0));

        f.view->ScrollTopToLine(2);
        const TextPos top = f.view->PointToTextPos(QPoint(0, 0));
        int endLine = 0;
        int endChar = 0;
        QVERIFY(f.buffer.InsertText(nullptr, 0, 0, "new\r\nlines\r\n", endLine, endChar));
        QCOMPARE(f.view->PointToTextPos(QPoint(0, 0)), TextPos(top.x, top.y + 2));
        QCOMPARE(f.view->GetScreenLineCount(), f.buffer.GetLineCount());

        // A reset starts afresh.
        f.buffer.ResetToEmpty();
        QCOMPARE(f.view->TopRow(), 0);
        QCOMPARE(f.view->CaretPosition(), TextPos(0, 0));
        QCOMPARE(f.view->GetScreenLineCount(), 1);
    }

    void wrappedLineGrowsItsRows()
    {
        Fixture f("abc", 10, 4, true);
        QCOMPARE(f.view->GetScreenLineCount(), 1);
        int endLine = 0;
        int endChar = 0;
        QVERIFY(f.buffer.InsertText(nullptr, 0, 3, " defgh ijklm nopq", endLine, endChar));
        QCOMPARE(f.view->GetScreenLineCount(), f.view->TotalRowCount(0));
        QVERIFY(f.view->GetScreenLineCount() > 1);
    }

    void rowsBelowAnEditFollowIt_data()
    {
        QTest::addColumn<QByteArray>("inserted");
        QTest::addColumn<bool>("grows");
        QTest::newRow("rows kept") << QByteArray("x") << false;
        QTest::newRow("rows added") << QByteArray(" more words") << true;
    }
    void rowsBelowAnEditFollowIt()
    {
        QFETCH(QByteArray, inserted);
        QFETCH(bool, grows);
        Fixture f("abcd efgh ijk\r\nsecond line here\r\nthird", 10, 4, true);
        QCOMPARE(f.view->TotalRowCount(0), 2);
        const int rowsOfLine1 = f.view->TotalRowCount(1);
        QCOMPARE(f.view->FirstRowOfLine(2), 2 + rowsOfLine1);  // the running sum is known this far
        int endLine = 0;
        int endChar = 0;
        QVERIFY(f.buffer.InsertText(nullptr, 0, 4, inserted.constData(), endLine, endChar));
        const int rowsOfLine0 = f.view->TotalRowCount(0);
        QCOMPARE(rowsOfLine0 > 2, grows);
        QCOMPARE(f.view->FirstRowOfLine(1), rowsOfLine0);
        QCOMPARE(f.view->FirstRowOfLine(2), rowsOfLine0 + rowsOfLine1);
        QCOMPARE(f.view->GetScreenLineCount(), rowsOfLine0 + rowsOfLine1 + 1);
        QCOMPARE(f.view->LineOfRow(rowsOfLine0), 1);
    }

    void copyGoesThroughTheCodePage_data()
    {
        QTest::addColumn<bool>("useDos");
        QTest::addColumn<QByteArray>("bytes");
        // "Привет" and "мир" in CP1251 and in CP866.
        QTest::newRow("CP1251") << false << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0");
        QTest::newRow("CP866") << true << QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2\r\n\xAC\xA8\xE0");
    }
    void copyGoesThroughTheCodePage()
    {
        QFETCH(bool, useDos);
        QFETCH(QByteArray, bytes);
        Fixture f(bytes.constData(), 20, 4);
        f.view->SetUseDos(useDos);
        f.view->SelectAll();
        f.view->Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("Привет\nмир"));
        QVERIFY(f.view->IsClipboardOwner());

        // Reading back gives the same bytes and the buffer's line ends.
        std::string back;
        QVERIFY(f.view->ReadClipboardText(back));
        QCOMPARE(QByteArray::fromStdString(back), bytes);

        // Text from elsewhere: LF line ends, a character the code page lacks.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("мир\n\u4E2D"));
        QVERIFY(!f.view->IsClipboardOwner());
        QVERIFY(f.view->CanPaste());
        QVERIFY(f.view->ReadClipboardText(back));
        QCOMPARE(QByteArray::fromStdString(back), bytes.mid(8) + QByteArray("\r\n?"));
    }

    void copyWithoutSelectionLeavesTheClipboard()
    {
        Fixture f("some text", 20, 4);
        QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
        f.view->MoveCaretTo(TextPos(2, 0));
        f.Press({{Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ControlModifier}});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
        QVERIFY(!f.view->CopyTextToClipboard(std::string()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
        f.view->SetSelectionAnchor(TextPos(2, 0));
        f.Press({{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_C, Qt::ControlModifier}});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("me"));
        QGuiApplication::clipboard()->setText(QStringLiteral("other"));
        f.Press({{Qt::Key_Insert, Qt::ControlModifier}});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("me"));
    }

    void doubleClickSelectsRussianWords_data()
    {
        QTest::addColumn<bool>("useDos");
        QTest::addColumn<QByteArray>("bytes");
        // "ab ёлка, да": the word of four letters starts at byte 3.
        QTest::newRow("CP1251") << false << QByteArray("ab \xB8\xEB\xEA\xE0, \xE4\xE0");
        QTest::newRow("CP866") << true << QByteArray("ab \xF1\xAB\xAA\xA0, \xA4\xA0");
    }
    void doubleClickSelectsRussianWords()
    {
        QFETCH(bool, useDos);
        QFETCH(QByteArray, bytes);
        Fixture f(bytes.constData(), 30, 4);
        f.view->SetUseDos(useDos);
        const int cw = f.view->CharWidth();
        QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(5 * cw + 1, 2));
        TextPos first;
        TextPos last;
        f.view->GetSelection(first, last);
        QCOMPARE(first, TextPos(3, 0));
        QCOMPARE(last, TextPos(7, 0));
        // Not on a word: nothing is widened.
        QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(7 * cw + 1, 2));
        f.view->GetSelection(first, last);
        QCOMPARE(first, last);
    }

    void mouseDragSelects()
    {
        Fixture f("one two three\r\nfour five", 30, 4);
        const int cw = f.view->CharWidth();
        const int lh = f.view->LineHeight();
        QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, QPoint(4 * cw, lh / 2));
        QMouseEvent move(QEvent::MouseMove, QPointF(2 * cw, lh + lh / 2), f.view->viewport()->mapToGlobal(QPointF(2 * cw, lh + lh / 2)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view->viewport(), &move);
        QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, QPoint(2 * cw, lh + lh / 2));
        TextPos first;
        TextPos last;
        f.view->GetSelection(first, last);
        QCOMPARE(first, TextPos(4, 0));
        QCOMPARE(last, TextPos(2, 1));
        QCOMPARE(f.view->CaretPosition(), TextPos(2, 1));
        QCOMPARE(f.view->GetText(first, last), std::string("two three\r\nfo"));

        // Ctrl+click widens to whole words.
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(5 * cw, lh / 2));
        f.view->GetSelection(first, last);
        QCOMPARE(first, TextPos(4, 0));
        QCOMPARE(last, TextPos(7, 0));
    }

    void selectRangeCountsLineBreaksAsOne()
    {
        Fixture f("abc\r\ndef", 20, 4);
        f.view->SelectRange(TextPos(1, 0), 4, false);
        TextPos first;
        TextPos last;
        f.view->GetSelection(first, last);
        QCOMPARE(first, TextPos(1, 0));
        QCOMPARE(last, TextPos(1, 1));
        QCOMPARE(f.view->CaretPosition(), TextPos(1, 1));
        f.view->SelectRange(TextPos(1, 0), 99, true);
        f.view->GetSelection(first, last);
        QCOMPARE(last, TextPos(3, 1));
        QCOMPARE(f.view->CaretPosition(), TextPos(1, 0));
    }

    void viewWithoutBufferShowsOneEmptyLine()
    {
        CTextWnd view;
        view.resize(200, 100);
        view.show();
        QCOMPARE(view.GetLineCount(), 1);
        QCOMPARE(view.GetScreenLineCount(), 1);
        QCOMPARE(view.GetText(TextPos(0, 0), TextPos(5, 3)), std::string());
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.CaretPosition(), TextPos(0, 0));
        QCOMPARE(view.PointToTextPos(QPoint(50, 50)), TextPos(0, 0));
        view.grab();  // paints without a buffer
    }

    // A code page whose characters take two bytes each reaches wrap, caret and painting only
    // through the view's hooks.
    void multibyteCodePageThroughTheHooks()
    {
        class PairedView : public CTextWnd {
        public:
            bool HasTrailBytes() const override { return true; }
            bool IsTrailByte(int, int ch) const override { return ch % 2 == 1; }
            QString DisplayChars(std::string_view bytes) const override
            {
                QString s;
                for (size_t i = 0; i < bytes.size(); i += 2)
                    s += QLatin1Char(bytes[i]);
                return s;
            }
        };
        CTextBuffer buffer;
        buffer.ResetToEmpty();
        int endLine = 0;
        int endChar = 0;
        buffer.InsertText(nullptr, 0, 0, "aAbBcCdDeE", endLine, endChar);
        PairedView view;
        view.SetWordWrap(true);
        view.SetWrapWidth(3);
        view.AttachBuffer(&buffer);
        view.resize(300, 200);
        view.show();
        QCOMPARE(view.DisplayLength(0), 5);
        std::vector<int> starts;
        view.RowStarts(0, starts);
        QCOMPARE(starts, (std::vector<int>{0, 4}));
        QCOMPARE(view.DisplayColumn(TextPos(8, 0)), 2);
        view.MoveCaretTo(TextPos(0, 0));
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.CaretPosition(), TextPos(2, 0));
        view.MoveCaretTo(TextPos(6, 0));
        QTest::keyClick(&view, Qt::Key_Left);
        QCOMPARE(view.CaretPosition(), TextPos(4, 0));
        for (int ch = 0; ch <= 10; ch += 2)
            QCOMPARE(view.PointToTextPos(view.TextPosToPoint(TextPos(ch, 0))), TextPos(ch, 0));
        view.grab();
        view.DetachBuffer();
    }

    void settingsReachTheLayout()
    {
        TEditorSettings editor;
        editor.tabSize = 4;
        editor.equalTabs = true;
        editor.wordWrap = true;
        editor.lineLen = 12;
        editor.useDos = true;
        editor.fontSize = 9;
        CTextBuffer buffer;
        buffer.ResetToEmpty();
        int endLine = 0;
        int endChar = 0;
        buffer.InsertText(nullptr, 0, 0, "a\tb", endLine, endChar);
        CTextWnd view(editor, CTextWnd::DefaultColours(QPalette()));
        view.AttachBuffer(&buffer);
        QCOMPARE(view.TabSize(), 4);
        QVERIFY(view.UseDos());
        QCOMPARE(view.WrapWidth(), 12);
        QCOMPARE(view.VisibleColumnCount(), 12);
        QCOMPARE(view.DisplayLength(0), 6);  // equal tabs: the tab takes four columns
        view.SetEqualTabs(false);
        QCOMPARE(view.DisplayLength(0), 5);
        view.SetTabSize(8);
        QCOMPARE(view.DisplayLength(0), 9);
        QCOMPARE(view.LongestLineLength(), 9);
        editor.lineLen = 0;
        editor.wordWrap = false;
        view.ApplyEditorSettings(editor);
        QCOMPARE(view.WrapWidth(), -1);
        QVERIFY(!view.WordWrap());
        view.DetachBuffer();
    }
};

// The renderer's fills, checked on cells that hold no glyph ink (spaces and the space right of the
// text), with one distinct colour per class.
class TextRendererTest : public QObject {
    Q_OBJECT

    static std::array<QColor, kColourClassCount> Colours()
    {
        std::array<QColor, kColourClassCount> c;
        for (int i = 0; i < kColourClassCount; ++i)
            c[size_t(i)] = QColor(10 * i, 255 - 10 * i, (37 * i) % 256);
        return c;
    }

    struct Painted {
        QImage image;
        int cw;
        int lh;
        QColor At(int cell, int row = 0) const { return image.pixelColor(cell * cw + cw / 2, row * lh + 1); }
    };

    static Painted Paint(const std::string& text, int selStart, int selEnd, bool endSelected, bool drawWhitespace = false,
                         const std::vector<int>* breaks = nullptr, int rows = 1, int offset = 0)
    {
        TextRenderer renderer;
        renderer.SetColours(Colours());
        renderer.SetFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        const int cw = renderer.CharWidth();
        const int lh = renderer.LineHeight();
        QImage image(cw * 12, lh * rows, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        std::vector<TColourBlock> blocks;
        FindColourBlocks(text.data(), int(text.size()), TextCodePage::Cp1251, blocks);
        TLinePaint job;
        job.text = text.empty() ? nullptr : text.data();
        job.length = int(text.size());
        job.blocks = &blocks;
        job.breaks = breaks;
        job.selStart = selStart;
        job.selEnd = selEnd;
        job.endSelected = endSelected;
        job.drawWhitespace = drawWhitespace;
        job.tabs.tabSize = 4;
        job.horizontalOffset = offset;
        job.toDisplay = [](std::string_view b) { return QString::fromLatin1(b.data(), qsizetype(b.size())); };
        renderer.PaintLine(painter, image.rect(), image.rect(), job);
        painter.end();
        return {image, cw, lh};
    }

    static QColor C(ColourClass cls) { return Colours()[size_t(cls)]; }

private slots:
    void selectedEmptyLineShowsOneCell()
    {
        const Painted p = Paint("", 0, 0, true);
        QCOMPARE(p.At(0), C(ColourClass::SelectedBackground));
        QCOMPARE(p.At(1), C(ColourClass::Void));
        QCOMPARE(p.At(11), C(ColourClass::Void));
        QCOMPARE(Paint("", 0, 0, false).At(0), C(ColourClass::Void));
        QCOMPARE(Paint("", 0, 0, false, true).At(0), C(ColourClass::Background));
    }

    void selectionAndLineEnd()
    {
        // "a b c": the selection covers " b " and the line's end is not selected.
        Painted p = Paint("a b c", 1, 4, false);
        QCOMPARE(p.At(1), C(ColourClass::SelectedBackground));
        QCOMPARE(p.At(3), C(ColourClass::SelectedBackground));
        QCOMPARE(p.At(5), C(ColourClass::Void));
        // Selected through the end: one more cell of selection background after the text.
        p = Paint("a b c", 3, 5, true);
        QCOMPARE(p.At(1), C(ColourClass::Background));
        QCOMPARE(p.At(5), C(ColourClass::SelectedBackground));
        QCOMPARE(p.At(6), C(ColourClass::Void));
    }

    void tabsFillTheirCells()
    {
        // A tab at column 1 reaches column 4; the space right of the text is Void.
        const Painted p = Paint("a\tb", 0, 0, false);
        QCOMPARE(p.At(2), C(ColourClass::Background));
        QCOMPARE(p.At(3), C(ColourClass::Background));
        QCOMPARE(p.At(5), C(ColourClass::Void));
    }

    void wrappedRowsAndOffset()
    {
        const std::vector<int> breaks{4};
        // "abc defg": the second row starts at "defg" at the left edge.
        const Painted p = Paint("abc defg", 0, 0, false, false, &breaks, 2);
        QCOMPARE(p.At(3, 0), C(ColourClass::Background));  // the space that ends row 0
        QCOMPARE(p.At(4, 0), C(ColourClass::Void));
        QCOMPARE(p.At(4, 1), C(ColourClass::Void));
        // Scrolled one column right: the blank at column 1 is in cell 0, the end of "b" at cell 3.
        const Painted q = Paint("a  b", 0, 0, false, false, nullptr, 1, 1);
        QCOMPARE(q.At(0), C(ColourClass::Background));
        QCOMPARE(q.At(3), C(ColourClass::Void));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TextWndTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TextRendererTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "TextWndTest.moc"
