// The nodelist compiler against the plain cost of reading the same list: a world nodelist of
// 40,000 lines compiled and its index written, next to one fgets pass over the file ("ratio" is
// compile-and-write time over that read time; "ratio_getline" the same over a std::getline pass),
// and name look-ups in the compiled index. The compile-and-write time is split into the compile,
// the sort by name and the write of the index file (which includes replacing the old file).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "nodelist/NodeLookup.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodelistIndex.h"

using namespace nodelist;

namespace {

constexpr size_t kLines = 40000;

// A folder with WORLD.TXT: the lines of the 1996 world list, repeated until there are 40,000.
struct WorldList {
    WorldList()
    {
        char tmpl[] = "/tmp/lv-nodelist-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        std::ifstream in(std::string(LV_SHARED_DATA) + "/nodelists/world-1996-12-27/NODELIST.362", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line + "\n");
        std::ofstream out(dir + "/WORLD.TXT", std::ios::binary);
        for (size_t i = 0; i < kLines; ++i)
            out << lines[i % lines.size()];
    }
    ~WorldList()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    TNodelistIndex NewIndex() const
    {
        TNodelistIndex index;
        index.nodelistPath = dir + "/";
        index.ndlPath = dir + "/lorvanta.ndl";
        index.sources.push_back(MakeNodelistSource(index, "WORLD.TXT", {}));
        return index;
    }
    std::string dir;
};

const WorldList& World()
{
    static WorldList world;
    return world;
}

size_t ReadLineByLine(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    char buf[1022];
    size_t bytes = 0;
    while (std::fgets(buf, sizeof buf, f))
        bytes += std::char_traits<char>::length(buf);
    std::fclose(f);
    return bytes;
}

size_t ReadWithGetline(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    size_t bytes = 0;
    for (std::string line; std::getline(in, line);)
        bytes += line.size();
    return bytes;
}

// Counts the progress the compile reports, the way the wait window would receive it.
struct Progress : TProgressControl {
    bool Alive() override { return true; }
    void SetRange(int, int) override {}
    void SetPos(int p) override { last = p; }
    int last = 0;
};

void BM_CompileAndWriteVersusRead(benchmark::State& state)
{
    const WorldList& world = World();
    using Clock = std::chrono::steady_clock;
    Clock::duration reading{}, readingGetline{}, compiling{}, compileOnly{}, sorting{};
    size_t records = 0;
    for (auto _ : state) {
        TNodelistIndex index = world.NewIndex();
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ReadLineByLine(world.dir + "/WORLD.TXT"));
        auto tg = Clock::now();
        benchmark::DoNotOptimize(ReadWithGetline(world.dir + "/WORLD.TXT"));
        auto t1 = Clock::now();
        readingGetline += t1 - tg;
        Progress progress;
        if (CompileNodelist(index, 0, &progress) != TCompileStatus::Compiled) {
            state.SkipWithError("compile failed");
            return;
        }
        auto tc = Clock::now();
        SortNodeRecords(index);  // what WriteIndexFile would do first, timed on its own
        auto ts = Clock::now();
        if (WriteIndexFile(index, &progress) != TIndexWriteStatus::Written) {
            state.SkipWithError("write failed");
            return;
        }
        auto t2 = Clock::now();
        compileOnly += tc - t1;
        sorting += ts - tc;
        records = index.records.size();
        reading += tg - t0;
        compiling += t2 - t1;
    }
    double n = double(state.iterations());
    state.counters["read_ms"] = std::chrono::duration<double, std::milli>(reading).count() / n;
    state.counters["compile_write_ms"] = std::chrono::duration<double, std::milli>(compiling).count() / n;
    state.counters["compile_only_ms"] = std::chrono::duration<double, std::milli>(compileOnly).count() / n;
    state.counters["sort_ms"] = std::chrono::duration<double, std::milli>(sorting).count() / n;
    state.counters["write_ms"] =
        std::chrono::duration<double, std::milli>(compiling - compileOnly - sorting).count() / n;
    state.counters["ratio"] = double(compiling.count()) / double(reading.count());
    state.counters["getline_ms"] = std::chrono::duration<double, std::milli>(readingGetline).count() / n;
    state.counters["ratio_getline"] = double(compiling.count()) / double(readingGetline.count());
    state.counters["records"] = double(records);
}
BENCHMARK(BM_CompileAndWriteVersusRead)->Unit(benchmark::kMillisecond);

void BM_FindNodeByName(benchmark::State& state)
{
    static TNodelistIndex index = [] {
        TNodelistIndex i = World().NewIndex();
        CompileNodelist(i, 0, nullptr);
        SortNodeRecords(i);
        return i;
    }();
    const bool caseSensitive = state.range(0) & 1;
    const bool prefix = state.range(0) & 2;
    std::vector<std::string> keys;
    for (size_t i = 0; i < index.records.size(); i += 97) {
        std::string name(index.records[i].Name());
        keys.push_back(prefix ? name.substr(0, name.size() / 2) : name);
    }
    size_t k = 0, found = 0;
    for (auto _ : state) {
        found += FindNodeByName(index, keys[k], caseSensitive, prefix).has_value();
        k = (k + 1) % keys.size();
    }
    state.counters["found"] = double(found) / double(state.iterations());
    state.counters["records"] = double(index.records.size());
}
BENCHMARK(BM_FindNodeByName)->ArgNames({"mode"})->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
