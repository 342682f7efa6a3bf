// Showing and scrolling a 1 MB message in the text view, headless (Qt's offscreen platform): the
// time from loading the text to the first painted screen, a page move with its repaint, a resize
// that rewraps every line, and the same for one 1 MB line. Each of these has to stay well below
// what a user would notice as a pause (some tens of milliseconds).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "textedit/TextBuffer.h"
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
