// Reply threads found by MSGID and REPLY when a tosser linked nothing: the first look at an area
// reads the kludges of every message. Measured on a JAM and a Squish area of 100,000 messages
// made from the real RU.LINUX.CHAINIK messages (cycled), as the reading window meets them, and
// beside it the header pass with which "next unread" looks for an unread message.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RealMessages.h"
#include "model/KludgeThreads.h"
#include "msgbase/MsgBase.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMessages = 100000;

const std::string& WorkDir()
{
    static struct Dir {
        std::string path;
        Dir()
        {
            char tmpl[] = "/tmp/lv-threads-bench-XXXXXX";
            path = mkdtemp(tmpl);
        }
        ~Dir() { fs::remove_all(path); }
    } dir;
    return dir.path;
}

// A base of kMessages written on first need.
const std::string& Base(uint16_t flags)
{
    static std::string paths[2];
    std::string& path = paths[(flags & kMbOpenJam) ? 0 : 1];
    if (!path.empty())
        return path;
    path = WorkDir() + ((flags & kMbOpenJam) ? "/jam" : "/squish");
    MbArea* area = MbOpenArea(path.c_str(), kMbModeCreate, flags);
    bool ok = area && MbLockBase(area) == 0;
    const auto& sources = RealMessages();
    for (uint32_t k = 0; ok && k < kMessages; ++k) {
        const RealMessage& s = sources[k % sources.size()];
        MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
        ok = msg && MbWriteMessage(msg, 0, &s.header, s.text.data(), uint32_t(s.text.size()), uint32_t(s.text.size()),
                                   uint32_t(s.ctrl.size()), s.ctrl.data()) == 0;
        if (msg)
            MbCloseMessage(msg);
    }
    if (area) {
        MbUnlockBase(area);
        ok = MbCloseArea(area) == 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

void BM_ThreadsFirstLook(benchmark::State& state)
{
    const uint16_t flags = uint16_t(state.range(0));
    const std::string& path = Base(flags);
    MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, flags);
    uint32_t linked = 0;
    for (auto _ : state) {
        TKludgeThreads threads;
        threads.Update(area);
        linked = 0;
        for (uint32_t n = 1; n <= threads.Count(); ++n)
            linked += threads.ParentOf(n) != 0;
        benchmark::DoNotOptimize(linked);
    }
    state.counters["messages"] = double(area->count);
    state.counters["linked"] = double(linked);
    MbCloseArea(area);
}

void BM_HeaderPassForUnread(benchmark::State& state)
{
    const uint16_t flags = uint16_t(state.range(0));
    const std::string& path = Base(flags);
    MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, flags);
    for (auto _ : state) {
        uint32_t seen = 0;
        for (uint32_t n = 1; n <= area->count; ++n) {
            MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
            MbHeader h;
            if (msg && MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr) != 0xFFFFFFFFu)
                ++seen;
            if (msg)
                MbCloseMessage(msg);
        }
        benchmark::DoNotOptimize(seen);
    }
    MbCloseArea(area);
}

}  // namespace

BENCHMARK(BM_ThreadsFirstLook)->ArgName("flags")->Arg(kMbOpenJam | kMbOpenEcho)->Arg(kMbOpenSquish | kMbOpenEcho)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaderPassForUnread)->ArgName("flags")->Arg(kMbOpenJam | kMbOpenEcho)->Arg(kMbOpenSquish | kMbOpenEcho)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
