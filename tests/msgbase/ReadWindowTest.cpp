// The read-ahead window on its own, in both of its forms (the JAM readers' with a helper thread
// and unaligned stretches, the Squish reader's on its own thread with page-aligned ones): reads
// in order come whole and as the file holds them, across the ends of stretches; what is not the
// window's is left to the reader; invalidation brings back the file's bytes after our own writes
// and another process's; a file that shrinks under it gives short reads, never stale or foreign bytes.

#include "msgbase/ReadWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/File.h"
#include "platform/Time.h"
#include "support/TempDir.h"

namespace {

struct WindowCase {
    const char* name;
    ReadWindow::Options options;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

const WindowCase kWindowCases[] = {
    {"WithHelper", {64 * 1024, 64 * 1024, false, true}},
    {"WithHelperStretchesLongerThanTheLead", {256 * 1024, 64 * 1024, false, true}},
    {"AlignedOnItsOwnThread", {128 * 1024, 64 * 1024, true, false}},
};

// Bytes that tell their offset apart: a read from the wrong place never compares equal.
std::string Pattern(size_t size, unsigned seed = 1)
{
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 24);
    }
    return s;
}

class ReadWindowTest : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        path = dir.File("base.dat");
        contents = Pattern(1024 * 1024 + 777);
        testsupport::WriteFileBytes(path, contents);
        fd = platform::OpenFile(path, platform::FileMode::ReadWrite);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        window.Stop();
        platform::CloseFile(fd);
    }

    // Reads [offset, offset + n) through the window and checks it against `expected`: whole, or
    // as much as the file holds, never another place's bytes.
    void ExpectRead(uint64_t offset, size_t n, const std::string& expected, bool fromWindow = true)
    {
        SCOPED_TRACE("read of " + std::to_string(n) + " at " + std::to_string(offset));
        ssize_t got = 0;
        const unsigned char* bytes = window.Bytes(fd, offset, n, got);
        if (!fromWindow) {
            EXPECT_EQ(bytes, nullptr);
            window.NoteRead(offset, ssize_t(n));
            return;
        }
        ASSERT_NE(bytes, nullptr);
        const size_t whole = offset >= expected.size() ? 0 : std::min<size_t>(n, expected.size() - offset);
        ASSERT_EQ(got, ssize_t(whole));
        if (whole > 0) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), whole), expected.substr(offset, whole));
        }
    }

    // Writes `bytes` at `offset` from another process, as a tosser would.
    void WriteElsewhere(uint64_t offset, const std::string& bytes)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int other = ::open(path.c_str(), O_WRONLY);
            const bool ok = other >= 0 && ::pwrite(other, bytes.data(), bytes.size(), off_t(offset)) == ssize_t(bytes.size());
            ::_exit(ok && ::close(other) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        contents.replace(offset, bytes.size(), bytes);
    }

    testsupport::TempDir dir;
    std::string path;
    std::string contents;
    int fd = -1;
    ReadWindow window{GetParam().options};
};

TEST_P(ReadWindowTest, ReadsInOrderComeWholeAcrossTheEndsOfStretches)
{
    // The first read starts the order; it is the reader's own.
    ExpectRead(0, 512, contents, false);
    // Messages of uneven sizes, many of them running on past the end of a stretch, with small gaps
    // between some (deleted messages, padding).
    uint64_t at = 512;
    size_t k = 0;
    while (at < contents.size()) {
        const size_t n = 1 + (k * 7919) % 9000 + (k % 17 == 0 ? 50000 : 0);
        ExpectRead(at, n, contents);
        at += n + (k % 5 == 0 ? 300 : 0);
        ++k;
    }
    EXPECT_GT(k, 100u);
    // Past the end: nothing, and no failure.
    ExpectRead(contents.size() + 10, 100, contents);
}

TEST_P(ReadWindowTest, LeavesToTheReaderWhatIsNotInOrder)
{
    ExpectRead(100000, 100, contents, false);
    ExpectRead(100100, 1000, contents);
    // Backwards, too long for the lead, or too far ahead: the reader's own reads.
    ssize_t got = 1;
    EXPECT_EQ(window.Bytes(fd, 50, 100, got), nullptr);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(window.Bytes(fd, window.Start() + window.Size() - 10, GetParam().options.lead + 1, got), nullptr);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(window.Bytes(fd, 101100 + GetParam().options.stretch + 1, 10, got), nullptr);
    // The copying form falls back to the file and goes on in order from there.
    std::string out(5000, '\0');
    bool fromWindow = true;
    EXPECT_EQ(window.Read(fd, 700000, out.data(), out.size(), fromWindow), ssize_t(out.size()));
    EXPECT_FALSE(fromWindow);
    EXPECT_EQ(out, contents.substr(700000, out.size()));
    EXPECT_EQ(window.Read(fd, 705000, out.data(), out.size(), fromWindow), ssize_t(out.size()));
    EXPECT_TRUE(fromWindow);
    EXPECT_EQ(out, contents.substr(705000, out.size()));
}

TEST_P(ReadWindowTest, InvalidatedItReadsWhatWasWrittenSince)
{
    ExpectRead(0, 100, contents, false);
    ExpectRead(100, 100, contents);
    // Written after the window (and, with a helper, the stretch after it) was read: the window
    // still holds the old bytes until it is told (the format's own check does that).
    const uint64_t inWindow = 1000, inNextStretch = GetParam().options.stretch + 500;
    const std::string old = contents;
    WriteElsewhere(inWindow, "changed by another writer");
    WriteElsewhere(inNextStretch, "changed in the next stretch");
    ExpectRead(200, 800, old);
    window.Invalidate();
    ExpectRead(1000, 5000, contents);
    // On through the next stretch: the one read ahead before the write is not used.
    for (uint64_t at = 6000; at < inNextStretch + 100; at += 4000)
        ExpectRead(at, 4000, contents);

    // A version seen again keeps the window; another one drops it.
    window.CheckVersion(7);
    const uint64_t next = inNextStretch + 100 + 4000 - ((inNextStretch + 100 - 6000) % 4000);
    ExpectRead(next, 100, contents);
    const std::string version7 = contents;
    WriteElsewhere(next + 300, "a new version");
    WriteElsewhere(next + 1000, "a new version");
    window.CheckVersion(7);
    ExpectRead(next + 100, 300, version7);
    window.CheckVersion(8);
    ExpectRead(next + 400, 700, contents);

    // Our own write: the writer resets the window, and reading in order starts again.
    ASSERT_TRUE(platform::WriteAt(fd, next + 1200, "ours", 4));
    contents.replace(next + 1200, 4, "ours");
    window.Reset();
    ExpectRead(next + 1100, 100, contents, false);
    ExpectRead(next + 1200, 50, contents);
}

TEST_P(ReadWindowTest, AFileThatShrinksGivesShortReads)
{
    ExpectRead(0, 100, contents, false);
    ExpectRead(100, 100, contents);
    // Cut within the stretch after the window: a helper's stretch may be in flight.
    const uint64_t cut = GetParam().options.stretch + 3000;
    ASSERT_EQ(::ftruncate(fd, off_t(cut)), 0);
    contents.resize(cut);
    window.Invalidate();
    uint64_t at = 200;
    for (; at + 7000 < cut; at += 7000)
        ExpectRead(at, 7000, contents);
    ExpectRead(at, 7000, contents);  // the part before the cut
    ExpectRead(cut + 100, 50, contents);
}

TEST_P(ReadWindowTest, NeverReadsPastItsLimit)
{
    const uint64_t limit = 300000;
    ssize_t got = 0;
    window.NoteRead(0, 100);
    for (uint64_t at = 100; at < limit; at += 6000) {
        ASSERT_NE(window.Bytes(fd, at, 6000, got, limit), nullptr);
        EXPECT_EQ(got, ssize_t(std::min<uint64_t>(6000, limit - at)));
        EXPECT_LE(window.Start() + window.Size(), limit);
    }
}

TEST_P(ReadWindowTest, BytesAMessageViewsStayAsTheyWereWhileTheWindowMovesOn)
{
    ExpectRead(0, 100, contents, false);
    ssize_t got = 0;
    const unsigned char* viewed = window.Bytes(fd, 100, 3000, got);
    ASSERT_NE(viewed, nullptr);
    const WindowBuffer held = window.Buffer();
    EXPECT_TRUE(held.Shared());
    for (uint64_t at = 3100; at < 3 * GetParam().options.stretch; at += 3000)
        ExpectRead(at, 3000, contents);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(viewed), 3000), contents.substr(100, 3000));
}

TEST_P(ReadWindowTest, AFailedReadIsReported)
{
    const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    window.NoteRead(0, 10);
    ssize_t got = 0;
    EXPECT_EQ(window.Bytes(folder, 10, 100, got), nullptr);
    EXPECT_EQ(got, -1);
    // The order is forgotten: the next read is the reader's again.
    EXPECT_EQ(window.Bytes(fd, 110, 100, got), nullptr);
    EXPECT_EQ(got, 0);
    window.Stop();
    ::close(folder);
}

INSTANTIATE_TEST_SUITE_P(Forms, ReadWindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST(WindowCheck, LooksAtOnceAfterAWriteAndAgainAfterItsTrustRunsOut)
{
    WindowCheck check;
    EXPECT_TRUE(check.Due(0));  // never looked
    check.Looked(0);
    EXPECT_FALSE(check.Due(0));
    EXPECT_TRUE(check.Due(1));  // a handle of this process wrote
    check.Looked(1);
    const uint64_t since = platform::MonotonicMilliseconds();
    while (platform::MonotonicMilliseconds() - since < WindowCheck::kTrustMs + 5)
        ::usleep(1000);
    EXPECT_TRUE(check.Due(1));
    check.Looked(1);
    check.Forget();
    EXPECT_TRUE(check.Due(1));
}

}  // namespace
