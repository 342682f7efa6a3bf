// Reads handed to helper threads: the bytes collected are the file's whether a helper or the
// caller did the read, a cancelled read never writes into a buffer given back, and several
// readers on several threads each get their own bytes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/BackgroundRead.h"
#include "support/TempDir.h"

using testsupport::TempDir;

namespace {

// A file of `size` bytes, each byte telling its offset apart from its neighbours'.
std::string PatternFile(TempDir& dir, size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    std::string path = dir.File("data");
    testsupport::WriteFileBytes(path, bytes);
    return path;
}

// Collects `count` reads of random places of the file at `path`, each after a random pause of 0
// to 60 microseconds (so some are taken by a helper and some withdrawn by the caller), and checks
// the bytes of every one.
void ReadRandomStretches(const std::string& path, size_t fileSize, int count, unsigned seed)
{
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        std::vector<char> all(fileSize);
        ASSERT_EQ(pread(fd, all.data(), fileSize, 0), ssize_t(fileSize));
        expected.assign(all.data(), fileSize);
    }
    std::mt19937 random(seed);
    platform::BackgroundRead read;
    std::vector<char> buf(70000);
    for (int i = 0; i < count; ++i) {
        const size_t offset = random() % (fileSize + 100);  // now and then past the end
        const size_t n = 1 + random() % 65536;
        read.Start(fd, offset, buf.data(), n);
        EXPECT_TRUE(read.Started());
        const auto pause = std::chrono::microseconds(random() % 60);
        for (auto until = std::chrono::steady_clock::now() + pause; std::chrono::steady_clock::now() < until;) {
        }
        const ssize_t got = read.Collect();
        EXPECT_FALSE(read.Started());
        const size_t want = offset >= fileSize ? 0 : std::min(n, fileSize - offset);
        ASSERT_EQ(got, ssize_t(want)) << "read " << i << " at " << offset;
        ASSERT_EQ(std::memcmp(buf.data(), expected.data() + std::min(offset, fileSize), want), 0)
            << "read " << i << " at " << offset;
    }
    close(fd);
}

}  // namespace

TEST(BackgroundRead, CollectedBytesAreTheFilesWhoeverReadThem)
{
    TempDir dir;
    const size_t size = 3 * 65536 + 123;
    ReadRandomStretches(PatternFile(dir, size), size, 3000, 1);
}

TEST(BackgroundRead, ReadersOnSeveralThreadsEachGetTheirOwnBytes)
{
    TempDir dir;
    const size_t size = 5 * 65536 + 7;
    const std::string path = PatternFile(dir, size);
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < 4; ++t)
        readers.emplace_back([&path, size, t] { ReadRandomStretches(path, size, 1000, 100 + t); });
    for (std::thread& r : readers)
        r.join();
}

TEST(BackgroundRead, AFailedReadIsReportedAndAnUncollectedOneIsCollectedAsNothing)
{
    platform::BackgroundRead read;
    char buf[16];
    EXPECT_EQ(read.Collect(), -1);  // nothing started
    read.Start(-1, 0, buf, sizeof buf);
    EXPECT_EQ(read.Collect(), -1);
}

TEST(BackgroundRead, ACancelledReadNoLongerWritesIntoItsBuffer)
{
    // Each buffer is freed right after its read is cancelled, at random moments of the read: a
    // helper still copying into it would write into freed memory, which the sanitized build
    // reports.
    TempDir dir;
    const size_t size = 4 * 65536;
    const std::string path = PatternFile(dir, size);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        auto block = std::make_unique<char[]>(65536);
        {
            platform::BackgroundRead read;
            read.Start(fd, random() % size, block.get(), 65536);
            const auto pause = std::chrono::microseconds(random() % 40);
            for (auto until = std::chrono::steady_clock::now() + pause; std::chrono::steady_clock::now() < until;) {
            }
            if (i % 2)
                read.Cancel();
            // else the destructor cancels it
        }
        block.reset();
    }
    close(fd);
}
