// Two programs writing one base at the same time, as a reader and a tosser do: two child
// processes add messages to the same base and delete some of their own, each taking the format's
// lock the way the program does, and report every message they wrote and deleted through a pipe.
// Afterwards every message reported written and not deleted must be there once and intact, and
// none reported deleted may be left.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "SubjectPosition.h"
#include "msgbase/MsgBase.h"
#include "support/BaseKit.h"
#include "support/TempDir.h"

namespace {

constexpr int kAddsPerWriter = 60;

std::string Key(int writer, int k)
{
    return "w" + std::to_string(writer) + "-" + std::to_string(k);
}

std::string Body(const std::string& key)
{
    std::string text = "Written by " + key + "\r";
    for (size_t line = 0; line < 2 + key.size() % 5; ++line)
        text += "Line " + std::to_string(line) + " of " + key + "\r";
    return text;
}

MbHeader HeaderFor(const std::string& key)
{
    MbHeader h = testsupport::MakeHeader("Writer", "All", key);
    h.written = DosStamp{uint16_t((45 << 9) | (3 << 5) | 8), uint16_t((12 << 11) | (30 << 5))};
    return h;
}

// Runs `op` until it succeeds or the other writer has had plenty of time to let go: the locks
// are tried without waiting (or, for JAM's writes, waited for in whole seconds), so a busy base
// is retried here in small steps.
template <class Op>
bool Retrying(Op op)
{
    for (int tries = 0; tries < 20000; ++tries) {
        if (op())
            return true;
        if (MbLastError != MB_ELOCKED && MbLastError != MB_OK)
            return false;
        usleep(500);
    }
    return false;
}

bool AddUnderLock(MbArea* area, const std::string& key)
{
    return Retrying([&] {
        if (MbLockBase(area) != 0)
            return false;
        bool ok = false;
        if (MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0)) {
            MbHeader h = HeaderFor(key);
            std::string text = Body(key);
            ok = MbWriteMessage(msg, 0, &h, text.data(), uint32_t(text.size()), uint32_t(text.size()), 0,
                                nullptr) == 0;
            ok = MbCloseMessage(msg) == 0 && ok;
        }
        uint16_t error = MbLastError;
        MbUnlockBase(area);
        if (!ok && error == MB_OK)
            error = MB_EWRITE;
        MbLastError = error;
        return ok;
    });
}

// Messages are deleted by position, and a delete by the other writer moves every later message
// down by one between finding a message and deleting it. The two writers therefore take turns at
// deleting (a lock file of the test's own); adds only append and move nothing.
bool DeleteOwn(MbArea* area, const std::string& key, int turnFd, bool lockDuringDelete)
{
    if (flock(turnFd, LOCK_EX) != 0)
        return false;
    bool ok = Retrying([&] {
        if (lockDuringDelete && MbLockBase(area) != 0)
            return false;
        uint32_t n = PositionOfSubject(area, key);
        bool done = n != 0 && MbDeleteMessage(area, n) == 0;
        uint16_t error = n == 0 ? uint16_t(MB_ENOTFOUND) : MbLastError;
        if (lockDuringDelete)
            MbUnlockBase(area);
        MbLastError = error;
        return done;
    });
    flock(turnFd, LOCK_UN);
    return ok;
}

void Report(int fd, char what, const std::string& key)
{
    std::string line = std::string(1, what) + " " + key + "\n";
    if (::write(fd, line.data(), line.size()) != ssize_t(line.size()))
        _exit(3);
}

struct FormatCase {
    const char* name;
    uint16_t flags;
    bool directory;
    bool lockDuringDelete;  // JAM refuses to delete while the caller holds its lock
};

// Test names show the format, not the bytes of the record.
void PrintTo(const FormatCase& f, std::ostream* os)
{
    *os << f.name;
}

[[noreturn]] void Writer(const FormatCase& f, const std::string& path, const std::string& turnPath, int writer,
                         int out)
{
    int turnFd = open(turnPath.c_str(), O_RDWR);
    MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, f.flags);
    if (!area || turnFd < 0)
        _exit(4);
    for (int k = 0; k < kAddsPerWriter; ++k) {
        std::string key = Key(writer, k);
        if (!AddUnderLock(area, key)) {
            Report(out, 'F', key + " error " + std::to_string(MbLastError));
            _exit(5);
        }
        Report(out, 'W', key);
        // A writer that takes the lock again at once starves the other, whose lock tries are
        // spaced out (Squish: 100 ms): leave the base free for a moment, as a tosser between
        // packets does, so that the two really take turns.
        usleep(1500);
        if (k % 3 == 2) {
            std::string victim = Key(writer, k - 1);
            if (!DeleteOwn(area, victim, turnFd, f.lockDuringDelete)) {
                Report(out, 'F', "delete " + victim + " error " + std::to_string(MbLastError));
                _exit(5);
            }
            Report(out, 'D', victim);
        }
    }
    if (MbCloseArea(area) != 0)
        _exit(6);
    _exit(0);
}

const FormatCase kFormats[] = {
    {"Jam", kMbOpenJam | kMbOpenEcho, false, false},
    {"Squish", kMbOpenSquish | kMbOpenEcho, false, true},
    {"MsgDir", kMbOpenMsgDir | kMbOpenEcho, true, true},
};

class Concurrency : public ::testing::TestWithParam<FormatCase> {
protected:
    static void SetUpTestSuite()
    {
        uint16_t record[5] = {2, 2, 0, 0, 0};
        MbStartup(record);
    }
    testsupport::TempDir dir;
};

TEST_P(Concurrency, TwoWritersKeepEveryMessageTheyReported)
{
    const FormatCase& f = GetParam();
    std::string path = f.directory ? dir.File("base") + "/" : dir.File("base");
    MbArea* area = MbOpenArea(path.c_str(), kMbModeCreate, f.flags);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(MbCloseArea(area), 0);
    std::string turnPath = dir.File("turn.lock");
    testsupport::WriteFileBytes(turnPath, "");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    pid_t pids[2];
    for (int w = 0; w < 2; ++w) {
        pids[w] = fork();
        if (pids[w] == 0) {
            close(fds[0]);
            Writer(f, path, turnPath, w, fds[1]);
        }
    }
    close(fds[1]);
    std::string all;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        all.append(buf, size_t(n));
    close(fds[0]);
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer ended with " << status;
    }

    std::set<std::string> written, deleted;
    size_t lineStart = 0;
    for (size_t nl; (nl = all.find('\n', lineStart)) != std::string::npos; lineStart = nl + 1) {
        std::string line = all.substr(lineStart, nl - lineStart);
        if (line[0] == 'W')
            written.insert(line.substr(2));
        else if (line[0] == 'D')
            deleted.insert(line.substr(2));
        else
            ADD_FAILURE() << "a writer failed: " << line;
    }
    ASSERT_EQ(written.size(), size_t(2 * kAddsPerWriter));

    area = MbOpenArea(path.c_str(), kMbModeOpen, f.flags);
    ASSERT_NE(area, nullptr);
    const uint32_t count = area->count;
    std::map<std::string, int> seen;
    for (uint32_t n = 1; n <= area->count; ++n) {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
        ASSERT_NE(msg, nullptr) << "message " << n << ", error " << MbLastError;
        uint32_t len = MbTextLength(msg);
        std::vector<char> text(size_t(len) + 1);
        MbHeader h;
        uint32_t got = MbReadMessage(msg, &h, 0, len, text.data(), 0, nullptr);
        MbCloseMessage(msg);
        ASSERT_NE(got, 0xFFFFFFFFu) << "message " << n << ", error " << MbLastError;
        std::string key = h.subject;
        ++seen[key];
        EXPECT_EQ(std::string(text.data(), strnlen(text.data(), got)), Body(key)) << key;
    }
    EXPECT_EQ(area->count, count);
    EXPECT_EQ(MbCloseArea(area), 0);

    for (const std::string& key : written) {
        if (deleted.count(key))
            EXPECT_EQ(seen[key], 0) << key << " was reported deleted";
        else
            EXPECT_EQ(seen[key], 1) << key << " was reported written";
    }
    EXPECT_EQ(count, written.size() - deleted.size());
}

INSTANTIATE_TEST_SUITE_P(Formats, Concurrency, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
