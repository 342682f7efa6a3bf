// lorvanta-cli over a JAM area of 100,000 messages, run as a script runs it (a process of its own,
// its output into a file), against what the core needs for the same work in this process:
//  - `list` against the core's pass over all headers ("ratio");
//  - `dump --json` against the core's pass over all texts plus writing as many bytes as the dump
//    wrote into a file ("ratio");
//  - for each, the processor time over the wall time of the run ("cpu_per_wall": the tool and its
//    read-ahead helpers; above 1 means helpers burning a processor beside the reader), and the same
//    for the core's pass over all texts in this process.
// The base is written first from the messages of the real Squish base in the shared data, cycled
// (not part of the figures). Best of the passes, each taken right after the core's pass.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RealMessages.h"
#include "msgbase/MsgBase.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMessages = 100000;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The base, in a temporary folder; with LV_BENCH_KEEP=DIR in DIR, kept and reused (to run the
// tool over it by hand).
struct Base {
    Base()
    {
        if (const char* keep = std::getenv("LV_BENCH_KEEP")) {
            dir = keep;
            kept = true;
            fs::create_directories(dir);
        } else {
            char tmpl[] = "/tmp/lv-cli-bench-XXXXXX";
            dir = mkdtemp(tmpl);
        }
        path = dir + "/echo";
        if (kept && fs::exists(path + ".jdx"))
            return;
        MbArea* area = MbOpenArea(path.c_str(), kMbModeCreate, kMbOpenJam | kMbOpenEcho);
        RealMessages();  // read, and the layer started, before the lock
        bool ok = area && MbLockBase(area) == 0;
        for (uint32_t k = 0; ok && k < kMessages; ++k)
            ok = WriteRealMessage(area, k);
        if (area) {
            MbUnlockBase(area);
            ok = MbCloseArea(area) == 0 && ok;
        }
        if (!ok) {
            std::fprintf(stderr, "cannot write the base\n");
            std::exit(1);
        }
    }
    ~Base()
    {
        if (!kept)
            fs::remove_all(dir);
    }
    std::string dir;
    std::string path;
    bool kept = false;
};

const Base& TheBase()
{
    static Base base;
    return base;
}

struct Run {
    double wall = 0;
    double cpu = 0;
    uint64_t bytes = 0;
};

// Runs the tool with `args`, its output into `out`; wall and processor time of the process. With
// `oneProcessor` the tool may run on one processor only (its affinity), as under taskset -c.
Run RunTool(const std::vector<std::string>& args, const std::string& out, bool oneProcessor = false)
{
    std::vector<std::string> argv{LV_CLI_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    cpu_set_t one;
    CPU_ZERO(&one);
    if (oneProcessor) {
        cpu_set_t mine;
        CPU_ZERO(&mine);
        sched_getaffinity(0, sizeof mine, &mine);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &mine)) {
                CPU_SET(c, &one);
                break;
            }
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        dup2(null, 2);
        if (oneProcessor)
            sched_setaffinity(0, sizeof one, &one);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    Run r;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        r.wall = -1;
        return r;
    }
    r.wall = Seconds(std::chrono::steady_clock::now() - start);
    r.cpu = CpuSeconds(usage);
    r.bytes = uint64_t(fs::file_size(out));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        r.wall = -1;
    return r;
}

// The core's passes: every header, or every text with its control information.
double CoreHeaders(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, kMbOpenJam | kMbOpenEcho);
    for (uint32_t n = 1; area && n <= area->count; ++n) {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
        MbHeader h;
        if (msg)
            benchmark::DoNotOptimize(MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr));
        MbCloseMessage(msg);
    }
    MbCloseArea(area);
    return Seconds(std::chrono::steady_clock::now() - start);
}

double CoreTexts(const std::string& path, double* cpuPerWall = nullptr)
{
    static std::vector<char> text(1 << 16), ctrl(1 << 12);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, kMbOpenJam | kMbOpenEcho);
    for (uint32_t n = 1; area && n <= area->count; ++n) {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
        if (!msg)
            continue;
        const uint32_t len = MbTextLength(msg), clen = MbControlLength(msg);
        if (len + 1 > text.size())
            text.resize(len + 1);
        if (clen + 1 > ctrl.size())
            ctrl.resize(clen + 1);
        MbHeader h;
        benchmark::DoNotOptimize(MbReadMessage(msg, &h, 0, len, text.data(), clen, ctrl.data()));
        MbCloseMessage(msg);
    }
    MbCloseArea(area);
    const double wall = Seconds(std::chrono::steady_clock::now() - start);
    getrusage(RUSAGE_SELF, &after);
    if (cpuPerWall)
        *cpuPerWall = (CpuSeconds(after) - CpuSeconds(before)) / wall;
    return wall;
}

// Writing `bytes` into a file in 64 KiB pieces, as the tool's output goes out.
double WriteBytes(const std::string& file, uint64_t bytes)
{
    static const std::string block(1 << 16, 'x');
    const auto start = std::chrono::steady_clock::now();
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (uint64_t done = 0; done < bytes;) {
        const size_t n = size_t(std::min<uint64_t>(block.size(), bytes - done));
        if (write(fd, block.data(), n) != ssize_t(n))
            break;
        done += n;
    }
    close(fd);
    return Seconds(std::chrono::steady_clock::now() - start);
}

// Argument 1: the tool on one processor (no read-ahead helpers beside it).
void BM_ListAgainstAllHeaders(benchmark::State& state)
{
    const Base& base = TheBase();
    const std::string out = base.dir + "/list.out";
    double bestTool = 1e9, bestCore = 1e9, cpuPerWall = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        bestCore = std::min(bestCore, CoreHeaders(base.path));
        const Run r = RunTool({"list", "jam:" + base.path}, out, state.range(0) == 1);
        if (r.wall < 0) {
            state.SkipWithError("list failed");
            return;
        }
        if (r.wall < bestTool) {
            bestTool = r.wall;
            cpuPerWall = r.cpu / r.wall;
        }
        bytes = r.bytes;
    }
    state.counters["list_ms"] = bestTool * 1e3;
    state.counters["headers_ms"] = bestCore * 1e3;
    state.counters["ratio"] = bestTool / bestCore;
    state.counters["cpu_per_wall"] = cpuPerWall;
    state.counters["out_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ListAgainstAllHeaders)->ArgName("one_cpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Argument 1: the tool on one processor.
void BM_DumpJsonAgainstAllTexts(benchmark::State& state)
{
    const Base& base = TheBase();
    const std::string out = base.dir + "/dump.out";
    double bestTool = 1e9, bestCore = 1e9, cpuPerWall = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        const double texts = CoreTexts(base.path);
        const double writing = bytes ? WriteBytes(base.dir + "/bytes.out", bytes) : 0;
        const Run r = RunTool({"dump", "jam:" + base.path, "--json"}, out, state.range(0) == 1);
        if (r.wall < 0) {
            state.SkipWithError("dump failed");
            return;
        }
        bytes = r.bytes;
        if (writing > 0)
            bestCore = std::min(bestCore, texts + writing);
        if (r.wall < bestTool) {
            bestTool = r.wall;
            cpuPerWall = r.cpu / r.wall;
        }
    }
    state.counters["dump_ms"] = bestTool * 1e3;
    state.counters["texts_and_write_ms"] = bestCore * 1e3;
    state.counters["ratio"] = bestTool / bestCore;
    state.counters["cpu_per_wall"] = cpuPerWall;
    state.counters["out_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_DumpJsonAgainstAllTexts)->ArgName("one_cpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_CoreTextsCpuPerWall(benchmark::State& state)
{
    const Base& base = TheBase();
    double best = 1e9, cpuPerWall = 0;
    for (auto _ : state) {
        double c = 0;
        const double wall = CoreTexts(base.path, &c);
        if (wall < best) {
            best = wall;
            cpuPerWall = c;
        }
    }
    state.counters["texts_ms"] = best * 1e3;
    state.counters["cpu_per_wall"] = cpuPerWall;
}
BENCHMARK(BM_CoreTextsCpuPerWall)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
