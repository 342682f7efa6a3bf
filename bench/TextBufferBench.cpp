// Editing and searching a long message: single-character edits in buffers of growing size (their
// cost should follow the line length, not the buffer), and a search that finds nothing through a
// 1 MB, 20,000-line buffer, set against memmem over the same bytes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "textedit/TextBuffer.h"
#include "textedit/TextSearch.h"

namespace {

// About 52 bytes a line, so 20,000 lines make a 1 MB message.
std::string MessageText(int lines)
{
    std::string text;
    text.reserve(size_t(lines) * 54);
    for (int i = 0; i < lines; ++i) {
        std::string line = "Line " + std::to_string(i) + " of a long echomail message, quoted text > reply";
        line.resize(52, '.');
        text += line;
        text += "\r\n";
    }
    return text;
}

void Load(CTextBuffer& b, const std::string& text)
{
    b.ResetToEmpty();
    int el, ec;
    b.InsertText(nullptr, 0, 0, text.c_str(), el, ec);
    b.ClearUndo();
}

std::string Joined(const CTextBuffer& b)
{
    std::string out;
    b.GetText(0, 0, b.GetLineCount() - 1, b.GetLineLength(b.GetLineCount() - 1), out, "\n");
    return out;
}

void BM_InsertDeleteChar(benchmark::State& state)
{
    CTextBuffer b;
    Load(b, MessageText(int(state.range(0))));
    const int line = b.GetLineCount() / 2;
    int el, ec;
    for (auto _ : state) {
        b.InsertText(nullptr, line, 10, "x", el, ec);
        b.DeleteText(nullptr, line, 10, line, 11);
    }
    state.counters["bytes"] = double(Joined(b).size());
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_InsertDeleteChar)->Arg(1000)->Arg(20000)->Arg(80000);

// Times one search that finds nothing against memmem over the same bytes joined by LF.
void SearchMiss(benchmark::State& state, const TTextSearchOpts& options)
{
    CTextBuffer b;
    Load(b, MessageText(20000));
    const std::string joined = Joined(b);
    const std::string& needle = options.text;

    using Clock = std::chrono::steady_clock;
    double memmemNs = 0;
    const int memmemRuns = 200;
    for (int i = 0; i < 5; ++i)
        benchmark::DoNotOptimize(memmem(joined.data(), joined.size(), needle.data(), needle.size()));
    for (int i = 0; i < memmemRuns; ++i) {
        auto t0 = Clock::now();
        const void* hit = memmem(joined.data(), joined.size(), needle.data(), needle.size());
        benchmark::DoNotOptimize(hit);
        memmemNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    memmemNs /= memmemRuns;

    double searchNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        TextPos pos(0, 0);
        int length = 0;
        bool found = SearchBuffer(b, options, pos, length, false);
        benchmark::DoNotOptimize(found);
        searchNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    searchNs /= double(state.iterations());
    state.counters["bytes"] = double(joined.size());
    state.counters["memmem_us"] = memmemNs / 1000;
    state.counters["ratio_vs_memmem"] = searchNs / memmemNs;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(joined.size()));
}

// A word that is not in the text, and a near miss that every line almost contains.
const char* const kAbsentWord = "sysop wrote";
const char* const kNearMiss = "quoted texts";

void BM_PlainSearchMiss(benchmark::State& state, const char* needle, bool caseSensitive)
{
    TTextSearchOpts o;
    o.text = needle;
    o.caseSensitive = caseSensitive;
    SearchMiss(state, o);
}
BENCHMARK_CAPTURE(BM_PlainSearchMiss, absent_word, kAbsentWord, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainSearchMiss, near_miss, kNearMiss, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainSearchMiss, absent_word_ignoring_case, kAbsentWord, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainSearchMiss, near_miss_ignoring_case, kNearMiss, false)
    ->Unit(benchmark::kMicrosecond);

void BM_PatternSearchMissAcrossLines(benchmark::State& state)
{
    TTextSearchOpts o;
    o.text = "reply\\n\\nLine";
    o.useRegexp = true;
    o.caseSensitive = true;
    SearchMiss(state, o);
}
BENCHMARK(BM_PatternSearchMissAcrossLines)->Unit(benchmark::kMillisecond);

void BM_PatternSearchMissNoLeadingLiteral(benchmark::State& state)
{
    TTextSearchOpts o;
    o.text = "[q-r]uoted\\s+texts";
    o.useRegexp = true;
    SearchMiss(state, o);
}
BENCHMARK(BM_PatternSearchMissNoLeadingLiteral)->Unit(benchmark::kMillisecond);

// A pattern that is quadratic over the buffer: how long until the default step budget ends it.
void BM_PatternSearchGivesUp(benchmark::State& state)
{
    CTextBuffer b;
    Load(b, MessageText(20000));
    TTextSearchOpts o;
    o.text = "L[^z]*z";
    o.useRegexp = true;
    o.caseSensitive = true;
    for (auto _ : state) {
        TextPos pos(0, 0);
        int length = 0;
        RegexBudget budget;
        bool found = SearchBuffer(b, o, pos, length, false, &budget);
        benchmark::DoNotOptimize(found);
        state.counters["exhausted"] = budget.exhausted ? 1 : 0;
    }
}
BENCHMARK(BM_PatternSearchGivesUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
