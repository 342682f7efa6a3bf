// A writer killed at any point must leave a base that opens, still holds every message it had
// committed, and shows the same count to the next program that opens it. A child process runs a
// fixed script of adds, replacements, header rewrites and deletes over a copy of a small base and
// reports each operation through a pipe as it begins and as it commits; the child is killed with
// SIGKILL just before its N-th write-side system call, for every N the script makes. The parent
// then reopens the base and compares it with what the reports say it must hold.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "SubjectPosition.h"
#include "msgbase/MsgBase.h"
#include "platform/File.h"
#include "support/BaseKit.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// --- What a message of the script holds --------------------------------------------------------

struct Stored {
    std::string text;
    bool read = false;  // the Rcd bit
    friend bool operator==(const Stored&, const Stored&) = default;
};
using Contents = std::map<std::string, Stored>;  // by subject

void PrintTo(const Stored& s, std::ostream* os)
{
    *os << (s.read ? "read, " : "") << s.text.size() << " bytes \"" << s.text.substr(0, 24) << "...\"";
}

// Versions differ in length, so a replacement never fits the old space exactly.
std::string Body(const std::string& key, int version)
{
    std::string text = "Message " + key + " version " + std::to_string(version) + "\r";
    for (int line = 0; line < 3 + 7 * (version % 3); ++line)
        text += "Line " + std::to_string(line) + " of " + key + ", quoted and re-quoted.\r";
    return text;
}

MbHeader HeaderFor(const std::string& key)
{
    MbHeader h = testsupport::MakeHeader("Crash Writer", "All", key);
    h.origAddr = {2, 5020, 1, 0};
    h.written = DosStamp{uint16_t((45 << 9) | (3 << 5) | 8), uint16_t((12 << 11) | (30 << 5))};
    return h;
}

std::string ControlFor(const std::string& key)
{
    return "\x01MSGID: 2:5020/1 " + key;
}

bool WriteWhole(MbArea* area, uint32_t number, const std::string& key, const std::string& text)
{
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, number);
    if (!msg)
        return false;
    MbHeader h = HeaderFor(key);
    std::string ctrl = ControlFor(key);
    bool ok = MbWriteMessage(msg, 0, &h, text.data(), uint32_t(text.size()), uint32_t(text.size()),
                             uint32_t(ctrl.size()), ctrl.data()) == 0;
    return MbCloseMessage(msg) == 0 && ok;
}

struct ReadResult {
    bool ok = false;
    uint16_t error = 0;
    std::string subject;
    Stored stored;
    std::string ctrl;
};

ReadResult ReadMessage(MbArea* area, uint32_t number)
{
    ReadResult r;
    MbMessage* msg = MbOpenMessage(area, kMsgRead, number);
    if (!msg) {
        r.error = MbLastError;
        return r;
    }
    uint32_t textLen = MbTextLength(msg);
    uint32_t ctrlLen = MbControlLength(msg);
    std::vector<char> text(size_t(textLen) + 1), ctrl(size_t(ctrlLen) + 1);
    MbHeader h;
    uint32_t got = MbReadMessage(msg, &h, 0, textLen, text.data(), ctrlLen, ctrl.data());
    r.error = MbLastError;
    MbCloseMessage(msg);
    if (got == 0xFFFFFFFFu)
        return r;
    r.ok = true;
    r.subject = h.subject;
    // The *.msg reader counts the NUL that ends a stored text; the text proper ends there.
    r.stored.text.assign(text.data(), strnlen(text.data(), got));
    r.stored.read = (h.attributes & kAttrRcd) != 0;
    r.ctrl.assign(ctrl.data(), strnlen(ctrl.data(), ctrlLen));
    return r;
}

// --- The script ----------------------------------------------------------------------------------

enum class Op { Add, Replace, MarkRead, Delete };
struct Step {
    Op op;
    const char* key;
};

const Step kScript[] = {
    {Op::Add, "m3"},     {Op::Add, "m4"},      {Op::Replace, "m1"}, {Op::MarkRead, "m0"},
    {Op::Delete, "m2"},  {Op::Add, "m5"},      {Op::Replace, "m3"}, {Op::Delete, "m0"},
    {Op::Add, "m6"},     {Op::Replace, "m1"},  {Op::MarkRead, "m5"}, {Op::Delete, "m6"},
};
constexpr int kStepCount = int(std::size(kScript));

// The contents after applying one step to `before`; versions count the replacements.
Contents Apply(Contents c, const Step& s, std::map<std::string, int>& versions)
{
    switch (s.op) {
    case Op::Add:
        c[s.key] = {Body(s.key, 0), false};
        versions[s.key] = 0;
        break;
    case Op::Replace:
        c[s.key] = {Body(s.key, ++versions[s.key]), false};
        break;
    case Op::MarkRead:
        c[s.key].read = true;
        break;
    case Op::Delete:
        c.erase(s.key);
        break;
    }
    return c;
}

// The contents before step `k` (all committed steps before it applied to the initial three).
Contents Initial()
{
    Contents c;
    for (const char* key : {"m0", "m1", "m2"})
        c[key] = {Body(key, 0), false};
    return c;
}
std::vector<Contents> States()
{
    std::vector<Contents> states{Initial()};
    std::map<std::string, int> versions;
    for (const Step& s : kScript)
        states.push_back(Apply(states.back(), s, versions));
    return states;
}

bool RunStep(MbArea* area, const Step& s, std::map<std::string, int>& versions)
{
    // Only the script's own writer touches the base, so a subject's position is where it is read.
    uint32_t number = s.op == Op::Add ? 0 : PositionOfSubject(area, s.key);
    if (s.op != Op::Add && number == 0)
        return false;
    switch (s.op) {
    case Op::Add:
        versions[s.key] = 0;
        return WriteWhole(area, 0, s.key, Body(s.key, 0));
    case Op::Replace:
        return WriteWhole(area, number, s.key, Body(s.key, ++versions[s.key]));
    case Op::MarkRead: {
        MbMessage* msg = MbOpenMessage(area, kMsgReadWrite, number);
        if (!msg)
            return false;
        MbHeader h;
        bool ok = MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr) != 0xFFFFFFFFu;
        h.attributes |= kAttrRcd;
        ok = ok && MbWriteMessage(msg, 0, &h, nullptr, 0, 0, 0, nullptr) == 0;
        return MbCloseMessage(msg) == 0 && ok;
    }
    case Op::Delete:
        return MbDeleteMessage(area, number) == 0;
    }
    return false;
}

// --- Killing the child at its N-th write-side call ----------------------------------------------

long g_killAt = 0;   // 0: never
long g_calls = 0;

void CountCall()
{
    if (++g_calls == g_killAt)
        raise(SIGKILL);
}
platform::SyscallTable g_real;
ssize_t KWrite(int fd, const void* b, size_t n) { CountCall(); return g_real.write(fd, b, n); }
int KTruncate(int fd, off_t s) { CountCall(); return g_real.ftruncate(fd, s); }
int KSync(int fd) { CountCall(); return g_real.fsync(fd); }
int KRename(const char* a, const char* b) { CountCall(); return g_real.rename(a, b); }
int KUnlink(const char* p) { CountCall(); return g_real.unlink(p); }

void Report(int fd, char what, int step)
{
    char line[32];
    int n = std::snprintf(line, sizeof line, "%c %d\n", what, step);
    if (::write(fd, line, size_t(n)) != n)
        _exit(3);
}

// The child's whole life: open, run the script, report. Never returns.
[[noreturn]] void Child(const std::string& path, uint16_t flags, long killAt, int out)
{
    g_real = platform::Syscalls();
    g_killAt = killAt;
    platform::Syscalls().write = KWrite;
    platform::Syscalls().ftruncate = KTruncate;
    platform::Syscalls().fsync = KSync;
    platform::Syscalls().rename = KRename;
    platform::Syscalls().unlink = KUnlink;
    MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, flags);
    if (!area)
        _exit(4);
    std::map<std::string, int> versions;
    for (int k = 0; k < kStepCount; ++k) {
        Report(out, 'B', k);
        if (!RunStep(area, kScript[k], versions)) {
            Report(out, 'F', k);
            _exit(5);
        }
        Report(out, 'C', k);
    }
    MbCloseArea(area);
    char total[32];
    int n = std::snprintf(total, sizeof total, "N %ld\n", g_calls);
    if (::write(out, total, size_t(n)) != n)
        _exit(3);
    _exit(0);
}

struct ChildRun {
    int status = 0;
    int committed = 0;   // steps reported committed
    int begun = 0;       // steps reported begun
    int failed = -1;     // the step reported failed, if any
    long calls = -1;     // write-side calls of a run that was not killed
};

ChildRun RunChild(const std::string& path, uint16_t flags, long killAt)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Child(path, flags, killAt, fds[1]);
    }
    close(fds[1]);
    std::string all;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        all.append(buf, size_t(n));
    close(fds[0]);
    ChildRun run;
    waitpid(pid, &run.status, 0);
    char what;
    long value;
    for (const char* p = all.c_str(); std::sscanf(p, "%c %ld\n", &what, &value) == 2;) {
        if (what == 'B')
            run.begun = int(value) + 1;
        else if (what == 'C')
            run.committed = int(value) + 1;
        else if (what == 'F')
            run.failed = int(value);
        else if (what == 'N')
            run.calls = value;
        p = std::strchr(p, '\n') + 1;
    }
    return run;
}

// --- The formats -------------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    uint16_t flags;
    bool directory;  // the base is a folder (*.msg) rather than a set of files named after it
};

// Test names show the format, not the bytes of the record.
void PrintTo(const FormatCase& f, std::ostream* os)
{
    *os << f.name;
}

const FormatCase kFormats[] = {
    {"Jam", kMbOpenJam | kMbOpenEcho, false},
    {"Squish", kMbOpenSquish | kMbOpenEcho, false},
    {"MsgDir", kMbOpenMsgDir | kMbOpenEcho, true},
};

class CrashSafety : public ::testing::TestWithParam<FormatCase> {
protected:
    static void SetUpTestSuite()
    {
        uint16_t record[5] = {2, 2, 0, 0, 0};
        MbStartup(record);  // turns file locking on, as the program does
    }

    testsupport::TempDir dir;

    std::string BasePath(const std::string& folder) const
    {
        return GetParam().directory ? dir.File(folder) + "/base/" : dir.File(folder) + "/base";
    }

    void MakePristine()
    {
        fs::create_directories(dir.File("pristine"));
        MbArea* area = MbOpenArea(BasePath("pristine").c_str(), kMbModeCreate, GetParam().flags);
        ASSERT_NE(area, nullptr) << MbLastError;
        for (const char* key : {"m0", "m1", "m2"})
            ASSERT_TRUE(WriteWhole(area, 0, key, Body(key, 0)));
        ASSERT_EQ(MbCloseArea(area), 0);
    }

    void FreshCopy()
    {
        fs::remove_all(dir.File("run"));
        fs::copy(dir.File("pristine"), dir.File("run"), fs::copy_options::recursive);
    }

    // Every message a reader finds in the base, by subject. `count` is the count the base shows
    // as it is opened, before any message is read.
    std::map<std::string, ReadResult> Observe(uint32_t* count)
    {
        std::map<std::string, ReadResult> found;
        MbArea* area = MbOpenArea(BasePath("run").c_str(), kMbModeOpen, GetParam().flags);
        EXPECT_NE(area, nullptr) << "the base does not open, error " << MbLastError;
        if (!area)
            return found;
        *count = area->count;
        for (uint32_t n = 1; n <= area->count; ++n) {
            ReadResult r = ReadMessage(area, n);
            std::string key = r.ok ? r.subject : "unreadable #" + std::to_string(n);
            EXPECT_EQ(found.count(key), 0u) << "message " << key << " is stored twice";
            found[key] = r;
        }
        EXPECT_EQ(area->count, *count) << "the count changed while the messages were read";
        EXPECT_EQ(MbCloseArea(area), 0);
        return found;
    }

    // What the next program to open the base does: lock it, add a message, and find it there
    // with the count one higher.
    void AddAfterCrash(uint32_t countBefore)
    {
        MbArea* area = MbOpenArea(BasePath("run").c_str(), kMbModeOpen, GetParam().flags);
        ASSERT_NE(area, nullptr);
        ASSERT_EQ(area->count, countBefore);
        ASSERT_EQ(MbLockBase(area), 0);
        EXPECT_TRUE(WriteWhole(area, 0, "after", Body("after", 1))) << MbLastError;
        EXPECT_EQ(MbUnlockBase(area), 0);
        EXPECT_EQ(MbCloseArea(area), 0);
        area = MbOpenArea(BasePath("run").c_str(), kMbModeOpen, GetParam().flags);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->count, countBefore + 1);
        ReadResult r = ReadMessage(area, area->count);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.subject, "after");
        EXPECT_EQ(r.stored.text, Body("after", 1));
        EXPECT_EQ(MbCloseArea(area), 0);
    }
};

std::string Describe(const std::map<std::string, ReadResult>& found)
{
    std::string s;
    for (const auto& [key, r] : found)
        s += key + (r.stored.read ? "(read)" : "") + "[" + std::to_string(r.stored.text.size()) + "] ";
    return s;
}

// The message of the step in flight: a replacement, a header rewrite or a delete that was cut
// short leaves the old message or its new state, never a lost or damaged one. An add cut short
// leaves nothing or the whole message: a tosser must never find (and send on) a part of one.
void CheckStepInFlight(const Step& flight, const Contents& before, const Contents& after,
                       const std::map<std::string, ReadResult>& found)
{
    auto it = found.find(flight.key);
    if (flight.op == Op::Add) {
        if (it != found.end()) {
            EXPECT_TRUE(it->second.ok);
            EXPECT_EQ(it->second.stored, after.at(flight.key)) << "a part of " << flight.key << " is visible";
        }
        return;
    }
    if (flight.op == Op::Delete && it == found.end())
        return;
    ASSERT_NE(it, found.end()) << "committed message " << flight.key << " is gone";
    EXPECT_TRUE(it->second.ok);
    const auto old = before.find(flight.key);
    const auto now = after.find(flight.key);
    EXPECT_TRUE(it->second.stored == old->second || (now != after.end() && it->second.stored == now->second))
        << flight.key << " is neither its old nor its new self";
}

TEST_P(CrashSafety, KilledWriterLeavesEveryCommittedMessage)
{
    MakePristine();
    const std::vector<Contents> states = States();

    FreshCopy();
    ChildRun full = RunChild(BasePath("run"), GetParam().flags, 0);
    ASSERT_TRUE(WIFEXITED(full.status) && WEXITSTATUS(full.status) == 0)
        << "the script fails without a kill, at step " << full.failed;
    ASSERT_GT(full.calls, 0);
    uint32_t count = 0;
    std::map<std::string, ReadResult> done = Observe(&count);
    ASSERT_EQ(done.size(), states.back().size()) << Describe(done);
    for (const auto& [key, stored] : states.back())
        EXPECT_EQ(done[key].stored, stored) << key;

    for (long killAt = 1; killAt <= full.calls && !::testing::Test::HasFailure(); ++killAt) {
        SCOPED_TRACE("killed before write-side call " + std::to_string(killAt) + " of " +
                     std::to_string(full.calls));
        FreshCopy();
        ChildRun run = RunChild(BasePath("run"), GetParam().flags, killAt);
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
            << "the child was not killed; failed step " << run.failed;
        ASSERT_EQ(run.failed, -1);
        SCOPED_TRACE("steps committed: " + std::to_string(run.committed) + ", begun: " +
                     std::to_string(run.begun));
        const Contents& before = states[size_t(run.committed)];
        // The step in flight, if the kill came inside one rather than while closing.
        const Step* flight = run.begun > run.committed ? &kScript[run.committed] : nullptr;
        const Contents& after = flight ? states[size_t(run.begun)] : before;
        std::map<std::string, ReadResult> found = Observe(&count);
        SCOPED_TRACE("found: " + Describe(found));
        EXPECT_EQ(count, found.size());

        // Every committed message, except the one the step in flight works on, is there intact.
        for (const auto& [key, stored] : before) {
            if (flight && key == flight->key)
                continue;
            auto it = found.find(key);
            ASSERT_NE(it, found.end()) << "committed message " << key << " is gone";
            EXPECT_TRUE(it->second.ok);
            EXPECT_EQ(it->second.stored, stored) << key;
            EXPECT_NE(it->second.ctrl.find(ControlFor(key).substr(1)), std::string::npos) << key;
        }
        for (const auto& [key, r] : found)
            EXPECT_TRUE(before.count(key) || after.count(key)) << "a message no step wrote: " << key;
        if (flight)
            CheckStepInFlight(*flight, before, after, found);
        if (GetParam().directory) {
            for (const auto& e : fs::directory_iterator(BasePath("run"))) {
                if (e.path().extension() == ".msg") {
                    EXPECT_GE(e.file_size(), 190u) << "a file no scan lists is left: " << e.path();
                }
            }
        }
        if (!::testing::Test::HasFailure())
            AddAfterCrash(count);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CrashSafety, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
