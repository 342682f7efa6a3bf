// Showing, scrolling and editing a 1 MB message in the text view and the editor view, headless
// (Qt's offscreen platform): the time from loading the text to the first painted screen, a page
// move with its repaint, a resize that rewraps every line, the same for one 1 MB line, and a
// keystroke from its key event to the painted frame. Each of these has to stay well below what a
// user would notice as a pause (some tens of milliseconds; a keystroke well within one 16 ms frame).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "textedit/SpellChecker.h"
#include "textedit/TextBuffer.h"
#include "textview/EditWnd.h"
#include "textview/SpellLayer.h"
#include "textview/TextWnd.h"

namespace {

// About 1 MB of a FidoNet message: kludges, quotes of two depths, emphasis, tabs, signature lines.
std::string MessageText(size_t bytes)
{
    static const char* const kLines[] = {
        "\x01MSGID: 2:5020/52.1 1a2b3c4d",
        " AB> a quoted line of the message being answered, with *emphasis* and _marks_",
        " AB>> an older quote\tseparated by a tab and /* a comment */ near its end",
        "Plain text of the reply that runs on for a while so that it needs wrapping on narrow views",
        "\tan indented line\twith tabs\tin between",
        "",
        "... a tagline",
        "--- a tearline",
        " * Origin: somewhere far away (2:5020/52.1)",
    };
    std::string text;
    text.reserve(bytes + 128);
    for (size_t i = 0; text.size() < bytes; ++i) {
        text += kLines[i % (sizeof kLines / sizeof kLines[0])];
        text += "\r\n";
    }
    return text;
}

std::string OneLongLine(size_t bytes)
{
    std::string text;
    text.reserve(bytes + 16);
    while (text.size() < bytes)
        text += "word *another* word_ and /some/ more ";
    return text;
}

// About 1 MB of a message written in UTF-8: Cyrillic and Greek text, CJK, combining marks, quotes.
std::string Utf8MessageText(size_t bytes)
{
    static const char* const kLines[] = {
        "\x01" "CHRS: UTF-8 4",
        " ВП> цитата из письма, на которое отвечают, с *выделением* и _пометками_",
        "Обычный текст ответа, довольно длинный, чтобы его пришлось переносить на узком окне",
        "日本語の文章とРусский текст вперемешку, 你好世界, Ελληνικά και λίγο ακόμα",
        "Ёжик и\xCC\x86 е\xCC\x81 с надстрочными знаками",
        "",
        " * Origin: где-то далеко (2:5020/52.1)",
    };
    std::string text;
    text.reserve(bytes + 256);
    for (size_t i = 0; text.size() < bytes; ++i) {
        text += kLines[i % (sizeof kLines / sizeof kLines[0])];
        text += "\r\n";
    }
    return text;
}

void Load(CTextBuffer& buffer, const std::string& text)
{
    buffer.ResetToEmpty();
    int endLine = 0;
    int endChar = 0;
    buffer.InsertText(nullptr, 0, 0, text.c_str(), endLine, endChar);
    buffer.ClearUndo();
}

// A shown view of 80 x 50 cells.
struct View {
    CTextBuffer buffer;
    CTextWnd view;
    QImage frame;

    explicit View(bool wrap)
    {
        view.SetFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        view.SetWordWrap(wrap);
        view.AttachBuffer(&buffer);
        view.resize(80 * view.CharWidth() + 20, 50 * view.LineHeight() + 20);
        view.show();
        frame = QImage(view.viewport()->size(), QImage::Format_RGB32);
    }
    ~View() { view.DetachBuffer(); }

    void Paint()
    {
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    }
};

void BM_LoadAndFirstPaint(benchmark::State& state)
{
    const std::string text = MessageText(1 << 20);
    View v(state.range(0) != 0);
    for (auto _ : state) {
        Load(v.buffer, text);
        v.view.ResetViewState();
        v.view.MoveCaretTo(TextPos(0, 0));
        v.Paint();
    }
    state.counters["lines"] = v.buffer.GetLineCount();
    state.counters["rows"] = v.view.GetScreenLineCount();
}
BENCHMARK(BM_LoadAndFirstPaint)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PageDownAndPaint(benchmark::State& state)
{
    View v(state.range(0) != 0);
    Load(v.buffer, MessageText(1 << 20));
    v.Paint();
    for (auto _ : state) {
        v.view.OnPageDown();
        if (v.view.TopRow() >= v.view.GetScreenLineCount() - 60)
            v.view.OnTextBegin();
        v.Paint();
    }
}
BENCHMARK(BM_PageDownAndPaint)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_JumpToEndAndPaint(benchmark::State& state)
{
    View v(true);
    Load(v.buffer, MessageText(1 << 20));
    for (auto _ : state) {
        v.view.OnTextEnd();
        v.Paint();
        v.view.OnTextBegin();
        v.Paint();
    }
}
BENCHMARK(BM_JumpToEndAndPaint)->Unit(benchmark::kMicrosecond);

// A resize to another width rewraps every line and keeps the top text.
void BM_ResizeRewrap(benchmark::State& state)
{
    View v(true);
    Load(v.buffer, MessageText(1 << 20));
    v.view.ScrollTopToRow(v.view.GetScreenLineCount() / 2);
    const int cw = v.view.CharWidth();
    const int height = v.view.height();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        v.view.resize((narrow ? 60 : 80) * cw + 20, height);
        v.Paint();
    }
}
BENCHMARK(BM_ResizeRewrap)->Unit(benchmark::kMillisecond);

void BM_LongLineShowAndScroll(benchmark::State& state)
{
    const std::string line = OneLongLine(1 << 20);
    View v(state.range(0) != 0);
    Load(v.buffer, line);
    for (auto _ : state) {
        v.view.ResetViewState();
        v.Paint();
        v.view.OnPageDown();
        v.Paint();
        v.view.OnTextEnd();
        v.Paint();
    }
}
BENCHMARK(BM_LongLineShowAndScroll)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An editor of 80 x 50 cells on a 1 MB message, the caret in the middle of the text.
struct Editor {
    CTextBuffer buffer;
    CEditWnd view;
    QImage frame;

    Editor(bool wrap, const std::string& text, bool utf8 = false)
    {
        view.SetFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        view.SetWordWrap(wrap);
        view.SetAutoIndent(true);
        buffer.ResetToEmpty();
        buffer.SetUtf8(utf8);
        view.AttachBuffer(&buffer);
        view.resize(80 * view.CharWidth() + 20, 50 * view.LineHeight() + 20);
        view.show();
        frame = QImage(view.viewport()->size(), QImage::Format_RGB32);
        view.SetText(text);
        const int middle = buffer.GetLineCount() / 2;
        view.MoveCaretTo(TextPos(10, middle));
        view.ScrollIntoView(view.CaretPosition());
        Paint();
    }
    ~Editor() { view.DetachBuffer(); }

    void Press(Qt::Key key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(&view, &release);
    }

    void Paint()
    {
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    }
};

// Seconds per keystroke: each iteration presses two keys.
benchmark::Counter PerKeystroke(const benchmark::State& state)
{
    return benchmark::Counter(double(state.iterations()) * 2,
                              benchmark::Counter::Flags(benchmark::Counter::kIsRate | benchmark::Counter::kInvert));
}

// One typed letter, then one Backspace (so the text stays the same size), each painted: in the
// middle of a 1 MB message (long line 0) or of one 1 MB line (long line 1).
void BM_KeystrokeTypeAndPaint(benchmark::State& state)
{
    const bool longLine = state.range(1) != 0;
    Editor e(state.range(0) != 0, longLine ? OneLongLine(1 << 20) : MessageText(1 << 20));
    if (longLine) {
        e.view.MoveCaretTo(TextPos(1 << 19, 0));
        e.view.ScrollIntoView(e.view.CaretPosition());
    }
    for (auto _ : state) {
        e.Press(Qt::Key_X, QStringLiteral("x"));
        e.Paint();
        e.Press(Qt::Key_Backspace);
        e.Paint();
    }
    state.counters["keystrokes"] = PerKeystroke(state);
}
BENCHMARK(BM_KeystrokeTypeAndPaint)
    ->ArgNames({"wrap", "long line"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The same in a 1 MB message of UTF-8 text: a typed Cyrillic letter and a Backspace, painted.
void BM_KeystrokeTypeAndPaintUtf8(benchmark::State& state)
{
    Editor e(state.range(0) != 0, Utf8MessageText(1 << 20), true);
    for (auto _ : state) {
        e.Press(Qt::Key_unknown, QStringLiteral("ж"));
        e.Paint();
        e.Press(Qt::Key_Backspace);
        e.Paint();
    }
    state.counters["keystrokes"] = PerKeystroke(state);
}
BENCHMARK(BM_KeystrokeTypeAndPaintUtf8)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same keystrokes with spelling on (Russian and English dictionaries): the keystroke only
// restarts the spelling timer, and its painting adds the underlines of the rows in view.
void BM_KeystrokeTypeAndPaintWithSpelling(benchmark::State& state)
{
    Editor e(state.range(0) != 0, MessageText(1 << 20));
    auto checker = std::make_shared<TSpellChecker>();
    checker->Load({"ru_RU", "en_US"}, {"/usr/share/hunspell"});
    auto* layer = new CSpellLayer(e.view, checker);
    layer->CheckNow();
    for (auto _ : state) {
        e.Press(Qt::Key_X, QStringLiteral("x"));
        e.Paint();
        e.Press(Qt::Key_Backspace);
        e.Paint();
    }
    state.counters["keystrokes"] = PerKeystroke(state);
}
BENCHMARK(BM_KeystrokeTypeAndPaintWithSpelling)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The spelling pass that runs when typing pauses, after one line of the 1 MB message changed:
// every line is looked at, the unchanged ones answered from what was found before.
void BM_SpellingPassAfterAKeystroke(benchmark::State& state)
{
    Editor e(false, MessageText(1 << 20));
    auto checker = std::make_shared<TSpellChecker>();
    checker->Load({"ru_RU", "en_US"}, {"/usr/share/hunspell"});
    auto* layer = new CSpellLayer(e.view, checker);
    layer->CheckNow();
    bool typed = false;
    for (auto _ : state) {
        state.PauseTiming();
        e.Press(typed ? Qt::Key_Backspace : Qt::Key_X, typed ? QString() : QStringLiteral("x"));
        typed = !typed;
        state.ResumeTiming();
        layer->CheckNow();
    }
}
BENCHMARK(BM_SpellingPassAfterAKeystroke)->Unit(benchmark::kMillisecond);

// Enter in a quoted line (a new line with the quote prefix), then, after the prefix is taken away
// untimed, a Backspace that joins the lines again.
void BM_KeystrokeEnterAndPaint(benchmark::State& state)
{
    Editor e(state.range(0) != 0, MessageText(1 << 20));
    // A quoted line: the second of the message's repeating lines.
    int line = e.buffer.GetLineCount() / 2;
    while (e.buffer.GetLineLength(line) < 4 || std::string(e.buffer.LineText(line), 4) != " AB>")
        ++line;
    e.view.MoveCaretTo(TextPos(10, line));
    for (auto _ : state) {
        e.Press(Qt::Key_Return);
        e.Paint();
        state.PauseTiming();
        const TextPos caret = e.view.CaretPosition();
        e.view.SetSelectionAnchor(TextPos(0, caret.y));
        e.view.SetSelection(TextPos(0, caret.y), caret);
        e.view.DeleteSelection();
        state.ResumeTiming();
        e.Press(Qt::Key_Backspace);
        e.Paint();
    }
    state.counters["keystrokes"] = PerKeystroke(state);
}
BENCHMARK(BM_KeystrokeEnterAndPaint)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Tab over the whole 1 MB message selected: every line indented in one undo step, then painted.
void BM_BlockIndentAll(benchmark::State& state)
{
    Editor e(state.range(0) != 0, MessageText(1 << 20));
    for (auto _ : state) {
        e.view.SelectAll();
        e.Press(Qt::Key_Tab);
        e.Paint();
        state.PauseTiming();
        e.view.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BlockIndentAll)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
