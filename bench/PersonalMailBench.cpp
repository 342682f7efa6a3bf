// The personal-mail scan over 20 areas of 100,000 messages each (10 JAM, 10 Squish), against
// reading every header of those areas once. The scan reads the bases' receiver indexes and only
// the headers they point at; it should stay well within three times the header pass (in practice
// far below it). "slice_ms" is the longest single Step of the scan as the main window runs it
// (10 ms slices between input events): the window answers within about that.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/EchoArea.h"
#include "model/PersonalMail.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMessages = 100000;
constexpr int kAreasPerFormat = 10;
const std::vector<std::string> kUser{"Test User"};

const std::string& WorkDir()
{
    static struct Dir {
        std::string path;
        Dir()
        {
            char tmpl[] = "/tmp/lv-personal-bench-XXXXXX";
            path = mkdtemp(tmpl);
        }
        ~Dir() { fs::remove_all(path); }
    } dir;
    return dir.path;
}

// One message in a thousand is to the user; the rest go to 64 other names.
bool WriteBase(uint16_t flags, const std::string& path)
{
    MbArea* area = MbOpenArea(path.c_str(), kMbModeCreate, flags);
    if (!area)
        return false;
    bool ok = MbLockBase(area) == 0;
    const std::string text = "Hello,\rthis is a message of a benchmark base.\r--- \r * Origin: here (2:5020/1)\r";
    for (uint32_t k = 0; ok && k < kMessages; ++k) {
        MbHeader h;
        std::snprintf(h.fromName, sizeof h.fromName, "Writer %u", k % 97);
        if (k % 1000 == 500)
            std::snprintf(h.toName, sizeof h.toName, "Test User");
        else
            std::snprintf(h.toName, sizeof h.toName, "Reader %u", k % 64);
        std::snprintf(h.subject, sizeof h.subject, "Subject %u", k);
        h.written = DosStamp{uint16_t((45 << 9) | (1 << 5) | (1 + k % 28)), uint16_t(k % 24 << 11)};
        const std::string ctrl = "\001MSGID: 2:5020/1 " + std::to_string(k);
        MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
        ok = msg && MbWriteMessage(msg, 0, &h, text.data(), uint32_t(text.size()), uint32_t(text.size()),
                                   uint32_t(ctrl.size()), ctrl.data()) == 0;
        if (msg)
            ok = MbCloseMessage(msg) == 0 && ok;
    }
    MbUnlockBase(area);
    return MbCloseArea(area) == 0 && ok;
}

struct Areas {
    std::vector<std::unique_ptr<TEchoArea>> owned;
    std::vector<TEchoArea*> list;
};

// The 20 areas: one base of each format written, then copied.
Areas& SharedAreas()
{
    static Areas areas;
    if (!areas.list.empty())
        return areas;
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    struct Kind {
        const char* name;
        uint16_t flags;
        std::vector<const char*> exts;
    } kinds[] = {{"jam", kMbOpenJam | kMbOpenEcho, {".jhr", ".jdt", ".jdx"}},
                 {"sq", kMbOpenSquish | kMbOpenEcho, {".sqd", ".sqi"}}};
    for (const Kind& k : kinds) {
        const std::string first = WorkDir() + "/" + k.name + "0/base";
        fs::create_directories(fs::path(first).parent_path());
        if (!WriteBase(k.flags, first)) {
            std::fprintf(stderr, "cannot write the %s base\n", k.name);
            std::exit(1);
        }
        for (int i = 0; i < kAreasPerFormat; ++i) {
            const std::string path = WorkDir() + "/" + k.name + std::to_string(i) + "/base";
            if (i > 0) {
                fs::create_directories(fs::path(path).parent_path());
                for (const char* e : k.exts)
                    fs::copy_file(first + e, path + e);
            }
            const std::string tag = std::string(k.name) + std::to_string(i);
            if (k.flags & kMbOpenJam)
                areas.owned.push_back(std::make_unique<TJamEchoArea>(tag, path, k.flags, kMbModeOpen, 0, 0, "", "",
                                                                     TEchoArea::kEchomail));
            else
                areas.owned.push_back(std::make_unique<TSqEchoArea>(tag, path, k.flags, kMbModeOpen, 0, 0, "", "",
                                                                    TEchoArea::kEchomail));
            if (areas.owned.back()->MessageCount() != kMessages) {
                std::fprintf(stderr, "area %s has %u messages\n", tag.c_str(), areas.owned.back()->MessageCount());
                std::exit(1);
            }
            areas.list.push_back(areas.owned.back().get());
        }
    }
    return areas;
}

void BM_ReadEveryHeaderOnce(benchmark::State& state)
{
    Areas& areas = SharedAreas();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (TEchoArea* a : areas.list)
            for (uint32_t n = 1; n <= a->MessageCount(); ++n) {
                const MbHeader h = a->ReadHeader(n);
                found += IsUserName(h.toName, sizeof h.toName, kUser);
            }
    }
    state.counters["found"] = double(found);
}

void BM_PersonalScan(benchmark::State& state)
{
    Areas& areas = SharedAreas();
    size_t found = 0;
    double longest = 0;
    for (auto _ : state) {
        TPersonalScan scan(areas.list, kUser);
        longest = 0;
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            const bool done = scan.Step(std::chrono::milliseconds(10));
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (done)
                break;
        }
        found = scan.Found().size();
    }
    state.counters["found"] = double(found);
    state.counters["slice_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_ReadEveryHeaderOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PersonalScan)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
