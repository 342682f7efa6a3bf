// The message bases at the size of a busy echo area: 100,000 messages in each format (65,000 in a
// *.msg folder, whose file numbers stop at 65,535), written
// through the layer, then all headers read, all texts read, and every second message deleted.
// Reading is measured against the physical limit here, one sequential pass over the base's files
// ("vs_seq_read" is the operation's best pass over the best sequential pass, the two taken in
// turns, with the files in the page cache). The messages are those of the real Squish base in
// the shared data, cycled.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "RealMessages.h"
#include "msgbase/MsgBase.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMessages = 100000;
// A *.msg folder numbers its files up to 65,535, so its area holds this many instead.
constexpr uint32_t kMsgDirMessages = 65000;

struct Format {
    const char* name;
    uint16_t flags;
    bool directory;
    uint32_t Messages() const { return directory ? kMsgDirMessages : kMessages; }
};
const Format kJam{"jam", kMbOpenJam | kMbOpenEcho, false};
const Format kSquish{"squish", kMbOpenSquish | kMbOpenEcho, false};
const Format kMsgDir{"msg", kMbOpenMsgDir | kMbOpenEcho, true};

// A folder removed when the process ends.
const std::string& WorkDir()
{
    static struct Dir {
        std::string path;
        Dir()
        {
            char tmpl[] = "/tmp/lv-msgbase-bench-XXXXXX";
            path = mkdtemp(tmpl);
        }
        ~Dir() { fs::remove_all(path); }
    } dir;
    return dir.path;
}

std::string BasePath(const Format& f, const std::string& folder)
{
    std::string dir = WorkDir() + "/" + folder + "-" + f.name;
    return f.directory ? dir + "/" : dir + "/base";
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Writes `count` messages into a new base at `path`, stopping early once `budget` seconds have
// passed. Returns the number written, or -1 on a failure.
long WriteBase(const Format& f, const std::string& path, uint32_t count, double budget = 1e9)
{
    fs::create_directories(fs::path(path).parent_path());
    MbArea* area = MbOpenArea(path.c_str(), kMbModeCreate, f.flags);
    if (!area)
        return -1;
    RealMessages();  // read before the clock starts
    auto start = std::chrono::steady_clock::now();
    bool ok = MbLockBase(area) == 0;
    uint32_t k = 0;
    for (; ok && k < count; ++k) {
        ok = WriteRealMessage(area, k);
        if ((k & 255) == 255 && Seconds(std::chrono::steady_clock::now() - start) > budget) {
            ++k;
            break;
        }
    }
    MbUnlockBase(area);
    return MbCloseArea(area) == 0 && ok ? long(k) : -1;
}

// Writing a *.msg folder through the layer costs more with every file already there (see the
// write benchmark), so its read base is made from kMsgDirWritten messages written by the layer,
// whose files are then copied to the following numbers up to 65,000: a folder of valid message
// files as the tosser would leave it.
constexpr uint32_t kMsgDirWritten = 2000;

bool FillMsgDirByCopies(const std::string& path)
{
    std::vector<std::pair<unsigned, fs::path>> files;
    for (const auto& e : fs::directory_iterator(path)) {
        unsigned number = 0;
        if (std::sscanf(e.path().filename().c_str(), "%u.msg", &number) == 1 && number > 1)
            files.emplace_back(number, e.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
        return false;
    unsigned next = files.back().first + 1;
    for (size_t k = files.size(); k < kMsgDirMessages; ++k, ++next)
        fs::copy_file(files[k % files.size()].second, fs::path(path) / (std::to_string(next) + ".msg"));
    return true;
}

// The base the read benchmarks share, written on first need.
const std::string& SharedBase(const Format& f)
{
    static std::string paths[3];
    std::string& path = paths[&f == &kJam ? 0 : &f == &kSquish ? 1 : 2];
    if (path.empty()) {
        path = BasePath(f, "shared");
        bool ok = f.directory ? WriteBase(f, path, kMsgDirWritten) == long(kMsgDirWritten) && FillMsgDirByCopies(path)
                              : WriteBase(f, path, f.Messages()) == long(f.Messages());
        if (!ok) {
            std::fprintf(stderr, "cannot write the %s base\n", f.name);
            std::exit(1);
        }
    }
    return path;
}

std::vector<std::string> FilesOf(const Format& f, const std::string& base)
{
    std::vector<std::string> files;
    fs::path dir = f.directory ? fs::path(base) : fs::path(base).parent_path();
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// One pass over every file of the base, front to back in 1 MiB reads into a page-aligned buffer.
// Returns bytes read. The alignment matters: here the system copies into a buffer that starts 16
// bytes past a cache line (where a large heap block starts) at a fifth of the speed.
uint64_t ReadFilesOnce(const std::vector<std::string>& files)
{
    constexpr size_t kBlock = 1 << 20;
    static char* const buf = static_cast<char*>(std::aligned_alloc(4096, kBlock));  // kept for the run
    uint64_t total = 0;
    for (const std::string& file : files) {
        int fd = open(file.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        for (ssize_t n; (n = read(fd, buf, kBlock)) > 0;)
            total += uint64_t(n);
        close(fd);
    }
    return total;
}

// The reading benchmarks time each pass of the operation right after a sequential pass over the
// same files, so that both see the machine in the same state, and compare the best of each: on a
// shared machine single passes vary by half, the best ones far less.
class AgainstSequential {
public:
    explicit AgainstSequential(const Format& f) : m_format(f), m_files(FilesOf(f, SharedBase(f)))
    {
        ReadFilesOnce(m_files);  // warm the page cache
    }

    // One sequential pass (outside the benchmark's timing), then one pass of `operation`.
    template <typename Operation>
    void Pass(benchmark::State& state, Operation operation)
    {
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadFilesOnce(m_files));
        m_bestSeq = std::min(m_bestSeq, Seconds(std::chrono::steady_clock::now() - start));
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        operation();
        m_bestOp = std::min(m_bestOp, Seconds(std::chrono::steady_clock::now() - start));
    }

    void Report(benchmark::State& state) const
    {
        state.counters["messages"] = double(m_format.Messages());
        state.counters["best_ms"] = m_bestOp * 1e3;
        state.counters["seq_read_ms"] = m_bestSeq * 1e3;
        state.counters["vs_seq_read"] = m_bestOp / m_bestSeq;
        state.counters["msgs_per_s"] = double(m_format.Messages()) / m_bestOp;
    }

private:
    const Format& m_format;
    std::vector<std::string> m_files;
    double m_bestSeq = 1e9;
    double m_bestOp = 1e9;
};

// --- The benchmarks ----------------------------------------------------------------------------

void BM_SequentialRead(benchmark::State& state, const Format* f)
{
    std::vector<std::string> files = FilesOf(*f, SharedBase(*f));
    uint64_t bytes = 0;
    for (auto _ : state)
        bytes += ReadFilesOnce(files);
    state.SetBytesProcessed(int64_t(bytes));
}

// As with deleting, a format whose writes grow with the base stops after kWriteBudget seconds and
// reports how far it got ("written") and the projected time of all 100,000 at the rate so far.
constexpr double kWriteBudget = 30.0;

void BM_WriteAll(benchmark::State& state, const Format* f)
{
    int round = 0;
    long written = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::string path = BasePath(*f, "write" + std::to_string(round++));
        auto start = std::chrono::steady_clock::now();
        written = WriteBase(*f, path, f->Messages(), kWriteBudget);
        seconds = Seconds(std::chrono::steady_clock::now() - start);
        if (written < 0)
            state.SkipWithError("a write failed");
        state.PauseTiming();
        fs::remove_all(fs::path(path).parent_path());
        state.ResumeTiming();
    }
    state.counters["written"] = double(written);
    state.counters["msgs_per_s"] = written > 0 ? double(written) / seconds : 0;
    state.counters["projected_s"] = written > 0 ? seconds * double(f->Messages()) / double(written) : 0;
}

void BM_ReadAllHeaders(benchmark::State& state, const Format* f)
{
    const std::string& path = SharedBase(*f);
    AgainstSequential timing(*f);
    for (auto _ : state) {
        uint32_t read = 0, count = 0;
        timing.Pass(state, [&] {
            MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, f->flags);
            count = area ? area->count : 0;
            for (uint32_t n = 1; area && n <= area->count; ++n) {
                MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
                MbHeader h;
                if (msg && MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr) != 0xFFFFFFFFu)
                    ++read;
                MbCloseMessage(msg);
            }
            MbCloseArea(area);
        });
        // A *.msg folder also lists its high-water marker message.
        if (read != count || count < f->Messages())
            state.SkipWithError("not every header was read");
    }
    timing.Report(state);
}

void BM_ReadAllTexts(benchmark::State& state, const Format* f)
{
    const std::string& path = SharedBase(*f);
    AgainstSequential timing(*f);
    std::vector<char> text(1 << 16), ctrl(1 << 12);
    for (auto _ : state) {
        uint64_t bytes = 0;
        timing.Pass(state, [&] {
            MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, f->flags);
            for (uint32_t n = 1; area && n <= area->count; ++n) {
                MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
                if (!msg)
                    continue;
                uint32_t len = MbTextLength(msg), clen = MbControlLength(msg);
                if (len + 1 > text.size())
                    text.resize(len + 1);
                if (clen + 1 > ctrl.size())
                    ctrl.resize(clen + 1);
                MbHeader h;
                uint32_t got = MbReadMessage(msg, &h, 0, len, text.data(), clen, ctrl.data());
                if (got != 0xFFFFFFFFu)
                    bytes += got;
                MbCloseMessage(msg);
            }
            MbCloseArea(area);
        });
        benchmark::DoNotOptimize(bytes);
    }
    timing.Report(state);
}

// A format whose delete costs grow with the base would take hours here; the pass stops after
// kDeleteBudget and reports how far it got and the time the whole pass would have taken at that
// rate ("projected_s"; the later deletes work on a smaller base, so this errs high).
constexpr double kDeleteBudget = 20.0;

void BM_DeleteEverySecond(benchmark::State& state, const Format* f)
{
    const std::string& shared = SharedBase(*f);
    fs::path sharedDir = fs::path(shared).parent_path();
    uint32_t deleted = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = BasePath(*f, "delete");
        fs::path dir = fs::path(path).parent_path();
        fs::remove_all(dir);
        fs::copy(sharedDir, dir, fs::copy_options::recursive);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, f->flags);
        // Deleting position n moves the next message into it, so n + 1 is the one after that:
        // positions 2, 4, 6 ... go (and a *.msg folder keeps its marker, message 1).
        deleted = 0;
        const uint32_t before = area ? area->count : 0;
        for (uint32_t n = 2; area && n <= area->count; ++n) {
            if (MbDeleteMessage(area, n) != 0) {
                state.SkipWithError("a delete failed");
                break;
            }
            ++deleted;
            if ((deleted & 255) == 0 && Seconds(std::chrono::steady_clock::now() - start) > kDeleteBudget)
                break;
        }
        uint32_t left = area ? area->count : 0;
        MbCloseArea(area);
        seconds = Seconds(std::chrono::steady_clock::now() - start);
        if (left != before - deleted)
            state.SkipWithError("the count does not match the deletes");
    }
    state.counters["deleted"] = double(deleted);
    state.counters["projected_s"] = deleted ? seconds * double(f->Messages() / 2) / double(deleted) : 0;
    state.counters["seconds"] = seconds;
    state.counters["deletes_per_s"] = deleted ? double(deleted) / seconds : 0;
}

// Writing and deleting are one pass each (a pass writes 100,000 messages); reads repeat a few times.
#define LV_FORMAT_BENCHES(fmt)                                                                       \
    BENCHMARK_CAPTURE(BM_WriteAll, fmt, &k##fmt)->Unit(benchmark::kMillisecond)->Iterations(1);      \
    BENCHMARK_CAPTURE(BM_SequentialRead, fmt, &k##fmt)->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(BM_ReadAllHeaders, fmt, &k##fmt)->Unit(benchmark::kMillisecond)->Iterations(7); \
    BENCHMARK_CAPTURE(BM_ReadAllTexts, fmt, &k##fmt)->Unit(benchmark::kMillisecond)->Iterations(7);   \
    BENCHMARK_CAPTURE(BM_DeleteEverySecond, fmt, &k##fmt)->Unit(benchmark::kMillisecond)->Iterations(1)

LV_FORMAT_BENCHES(Jam);
LV_FORMAT_BENCHES(Squish);
LV_FORMAT_BENCHES(MsgDir);

}  // namespace

BENCHMARK_MAIN();
