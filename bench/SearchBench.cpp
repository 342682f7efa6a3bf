// The body search of the message search window at the size of a busy area: the bodies of 100,000
// messages (those of the real Squish base in the shared data, cycled) searched for a word that
// none of them holds, through the search's own test (TMessageMatcher, body then sender, recipient
// and subject) once a message has been read: as text ignoring case or not, and as a regular
// expression. The physical limit is memmem over the same body bytes ("vs_memmem" is the search
// time over the memmem time).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RealMessages.h"
#include "msgbase/MsgBase.h"
#include "textedit/MessageMatch.h"
#include "textedit/TextSearch.h"

namespace {

constexpr size_t kMessages = 100000;
// Not in the area; CP866 upper-case letters, so the case-folding path has work to do.
const std::string kMissing = "\x8F\x90\x88\x8C\x85\x90zzyzx";

const std::vector<std::string>& Bodies()
{
    static std::vector<std::string> bodies = [] {
        const auto& real = RealMessages();
        std::vector<std::string> out;
        out.reserve(kMessages);
        for (size_t k = 0; k < kMessages; ++k)
            out.push_back(real[k % real.size()].text);
        for (const std::string& body : out)
            if (FindSubstring(body, kMissing, false, TextCodePage::Cp866)) {
                std::fprintf(stderr, "the missing word is in the area\n");
                std::exit(1);
            }
        return out;
    }();
    return bodies;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

size_t TotalBytes()
{
    size_t total = 0;
    for (const std::string& body : Bodies())
        total += body.size();
    return total;
}

// memmem over every body, best of five passes.
double MemmemSeconds()
{
    static double best = [] {
        double b = 1e9;
        for (int pass = 0; pass < 5; ++pass) {
            auto start = std::chrono::steady_clock::now();
            size_t hits = 0;
            for (const std::string& body : Bodies())
                hits += memmem(body.data(), body.size(), kMissing.data(), kMissing.size()) != nullptr;
            benchmark::DoNotOptimize(hits);
            b = std::min(b, Seconds(std::chrono::steady_clock::now() - start));
        }
        return b;
    }();
    return best;
}

template <class Search>
void RunAgainstMemmem(benchmark::State& state, Search search)
{
    Bodies();
    MemmemSeconds();
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        size_t hits = 0;
        for (const std::string& body : Bodies())
            hits += search(body);
        benchmark::DoNotOptimize(hits);
        seconds += Seconds(std::chrono::steady_clock::now() - start);
        if (hits != 0)
            state.SkipWithError("the missing word was found");
    }
    state.counters["vs_memmem"] = seconds / double(state.iterations()) / MemmemSeconds();
    state.counters["memmem_ms"] = MemmemSeconds() * 1e3;
    state.SetBytesProcessed(int64_t(TotalBytes() * state.iterations()));
}

void BM_Memmem(benchmark::State& state)
{
    RunAgainstMemmem(state, [](const std::string& body) {
        return memmem(body.data(), body.size(), kMissing.data(), kMissing.size()) != nullptr;
    });
}

void RunMatcher(benchmark::State& state, bool useRegexp, bool caseSense)
{
    TMessageMatcher matcher(TMsgSearchOpts{useRegexp, true, caseSense, kMissing});
    if (!matcher.PatternValid()) {
        state.SkipWithError("the pattern does not compile");
        return;
    }
    RunAgainstMemmem(state, [&](const std::string& body) {
        return matcher.Matches(body, "Sergey Ivanov", "All", "Re: linux");
    });
}

void BM_TextIgnoringCase(benchmark::State& state) { RunMatcher(state, false, false); }
void BM_TextCaseSensitive(benchmark::State& state) { RunMatcher(state, false, true); }
void BM_PatternIgnoringCase(benchmark::State& state) { RunMatcher(state, true, false); }

BENCHMARK(BM_Memmem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextIgnoringCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextCaseSensitive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternIgnoringCase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
