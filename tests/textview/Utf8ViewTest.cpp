// The text and editor views over a UTF-8 buffer: the caret steps over whole characters (combining
// marks with their letter), points map to the cells of wide characters and back, selections copy
// the characters themselves, and the editor types, deletes and pastes whole characters.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <string>

#include "textedit/TextBuffer.h"
#include "textview/EditWnd.h"
#include "TextPosPrint.h"

namespace {

// Ж (2 bytes), 日 (3 bytes, two cells), e and its combining acute (1 + 2), x.
const std::string kLine = "Ж日e\xCC\x81x";

struct Fixture {
    CTextBuffer buffer;
    std::unique_ptr<CEditWnd> view;

    explicit Fixture(const std::string& text)
    {
        buffer.ResetToEmpty();
        buffer.SetUtf8(true);
        view = std::make_unique<CEditWnd>();
        view->SetFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        view->AttachBuffer(&buffer);
        view->resize(40 * view->CharWidth() + 30, 10 * view->LineHeight() + 30);
        view->show();
        view->SetText(text);
        view->setFocus();
    }
    ~Fixture() { view->DetachBuffer(); }

    std::string Line(int line) const { return std::string(buffer.LineText(line), size_t(buffer.GetLineLength(line))); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(view.get(), key, mods); }
};

}  // namespace

class Utf8ViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void caretStepsOverWholeCharacters()
    {
        Fixture f(kLine);
        QCOMPARE(f.view->CaretPosition(), TextPos(0, 0));
        const int stops[] = {2, 5, 8, 9};
        for (int x : stops) {
            f.Key(Qt::Key_Right);
            QCOMPARE(f.view->CaretPosition(), TextPos(x, 0));
        }
        f.Key(Qt::Key_Left);
        f.Key(Qt::Key_Left);
        QCOMPARE(f.view->CaretPosition(), TextPos(5, 0));
        f.Key(Qt::Key_Left);
        QCOMPARE(f.view->CharCodeAtCaret(), 0x65E5u);  // 日, the character and not its first byte
    }

    void pointsMapToTheCellsOfWideCharacters()
    {
        Fixture f(kLine);
        const int w = f.view->CharWidth();
        // Cells: Ж 0, 日 1-2, é 3, x 4.
        QCOMPARE(f.view->TextPosToPoint(TextPos(2, 0)).x(), 1 * w);
        QCOMPARE(f.view->TextPosToPoint(TextPos(5, 0)).x(), 3 * w);
        QCOMPARE(f.view->TextPosToPoint(TextPos(8, 0)).x(), 4 * w);
        QCOMPARE(f.view->PointToTextPos(QPoint(2 * w + 1, 1)), TextPos(2, 0));  // inside 日's second cell
        QCOMPARE(f.view->PointToTextPos(QPoint(3 * w + 1, 1)), TextPos(5, 0));
        QCOMPARE(f.view->DisplayLength(0), 5);
    }

    void wrapsALineOfCyrillicCjkAndCombiningCharacters()
    {
        const std::string line = "Ёжик 日本語の文章 и\xCC\x86 ещё раз";
        Fixture f(line);
        f.view->SetWrapWidth(6);
        f.view->SetWordWrap(true);
        std::vector<int> starts;
        f.view->RowStarts(0, starts);
        QVERIFY(starts.size() > 2);
        for (int s : starts)
            QVERIFY2(!f.buffer.IsTrailByte(0, s), qPrintable(QString::number(s)));
        // Going down row by row never leaves the caret inside a character.
        for (size_t r = 1; r < starts.size(); ++r) {
            f.Key(Qt::Key_Down);
            QVERIFY(!f.buffer.IsTrailByte(0, f.view->CaretPosition().x));
        }
    }

    void selectionCopiesTheCharacters()
    {
        Fixture f(kLine);
        f.view->SelectAll();
        f.view->Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(kLine.c_str()));
    }

    void editorTypesDeletesAndPastesWholeCharacters()
    {
        Fixture f(kLine);
        f.view->MoveCaretTo(TextPos(9, 0));
        // Characters no single-byte code page has are taken as they are.
        QCOMPARE(f.view->TypeText(QStringLiteral("你好ё")), 0);
        QCOMPARE(f.Line(0), kLine + "你好ё");
        f.Key(Qt::Key_Backspace);
        QCOMPARE(f.Line(0), kLine + "你好");
        f.view->MoveCaretTo(TextPos(5, 0));
        f.Key(Qt::Key_Delete);  // e with its accent
        QCOMPARE(f.Line(0), std::string("Ж日x你好"));
        f.Key(Qt::Key_Backspace);  // 日
        QCOMPARE(f.Line(0), std::string("Жx你好"));
        QGuiApplication::clipboard()->setText(QStringLiteral("Ελλάδα"));
        f.view->Paste();
        QCOMPARE(f.Line(0), std::string("ЖΕλλάδαx你好"));
    }
};

QTEST_MAIN(Utf8ViewTest)
#include "Utf8ViewTest.moc"
