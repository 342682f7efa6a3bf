// Loading an HPT configuration whose 20,000 JAM areas keep their bases in one folder, next to
// one listing of that folder as `ls -f` does it (opendir and readdir to the end, no sorting):
// "ratio" is the load over the listing. The load reads the configuration, tells JAM bases from
// *.msg folders (no -b option: a look-up of each base name, ignoring letter case, in the folder)
// and makes the area objects, whose bases open only when first needed.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "platform/ProfileFile.h"

namespace {

constexpr int kAreas = 20000;

// A folder "jam" with the four files of each area's base, and an HPT configuration naming every
// area.
struct ManyAreas {
    ManyAreas()
    {
        char tmpl[] = "/tmp/lv-areas-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directory(dir + "/jam");
        std::ofstream cfg(dir + "/config", std::ios::binary);
        for (int i = 0; i < kAreas; ++i) {
            const std::string name = "ru.echo." + std::to_string(i);
            for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
                std::ofstream(dir + "/jam/" + name + ext, std::ios::binary);
            cfg << "EchoArea RU.ECHO." << i << ' ' << dir << "/jam/" << name << '\n';
        }
    }
    ~ManyAreas()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

const ManyAreas& Areas()
{
    static ManyAreas areas;
    return areas;
}

size_t ListLikeLsF(const std::string& dir)
{
    size_t n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        n += e->d_name[0] != 0;
    closedir(d);
    return n;
}

void BM_LoadAreasVersusOneListing(benchmark::State& state)
{
    const ManyAreas& areas = Areas();
    using Clock = std::chrono::steady_clock;
    Clock::duration listing{}, loading{};
    size_t loaded = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ListLikeLsF(areas.dir + "/jam"));
        auto t1 = Clock::now();
        TSettings settings;
        platform::ProfileFile ini;
        TAreaDescriptionFill fill;
        ReadTosserConfig(settings, areas.dir + "/config", 2, ini, fill);
        auto t2 = Clock::now();
        fill.Stop();
        loaded = settings.AreaCount();
        listing += t1 - t0;
        loading += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["list_ms"] = std::chrono::duration<double, std::milli>(listing).count() / n;
    state.counters["load_ms"] = std::chrono::duration<double, std::milli>(loading).count() / n;
    state.counters["ratio"] = double(loading.count()) / double(listing.count());
    state.counters["areas"] = double(loaded);
}
BENCHMARK(BM_LoadAreasVersusOneListing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
