// Files, directories and locks of the platform layer.

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include "platform/File.h"
#include "support/FaultInjection.h"
#include "support/LockClock.h"
#include "support/TempDir.h"

using testsupport::TempDir;

TEST(File, ExistingNamesResolveIgnoringCase)
{
    TempDir dir;
    ASSERT_TRUE(platform::MakeDirectories(dir.File("Fido/Mail")));
    testsupport::WriteFileBytes(dir.File("Fido/Mail/base.jlr"), "x");
    EXPECT_EQ(platform::ResolvePath(dir.File("FIDO/mail/BASE.JLR")), dir.File("Fido/Mail/base.jlr"));
    EXPECT_TRUE(platform::FileExists(dir.File("fido/MAIL/Base.Jlr")));
    EXPECT_TRUE(platform::DirectoryExists(dir.File("FIDO/MAIL/")));
    // A name that matches nothing keeps its spelling, under the folder that does exist.
    EXPECT_EQ(platform::ResolvePath(dir.File("fido/new.SQL")), dir.File("Fido/new.SQL"));
    EXPECT_EQ(platform::ResolvePath(dir.File("FIDO/net/mail")), dir.File("Fido/net/mail"));
    int fd = platform::OpenFile(dir.File("FIDO/MAIL/BASE.JLR"), platform::FileMode::Read);
    ASSERT_GE(fd, 0);
    platform::CloseFile(fd);
}

TEST(File, MakeDirectoriesRefusesALevelThatIsAFile)
{
    TempDir dir;
    testsupport::WriteFileBytes(dir.File("plain"), "x");
    EXPECT_FALSE(platform::MakeDirectories(dir.File("plain/sub")));
    EXPECT_TRUE(platform::MakeDirectories(dir.File("a/b/c/")));
    EXPECT_TRUE(platform::DirectoryExists(dir.File("a/b/c")));
    // An existing level spelt in another case is used, not doubled.
    EXPECT_TRUE(platform::MakeDirectories(dir.File("A/B/netmail")));
    EXPECT_TRUE(platform::DirectoryExists(dir.File("a/b/netmail")));
}

TEST(File, ByteZeroLockExcludesASecondDescriptorOfTheSameProcess)
{
    TempDir dir;
    std::string path = dir.File("base.jhr");
    int a = platform::OpenFile(path, platform::FileMode::Create);
    int b = platform::OpenFile(path, platform::FileMode::ReadWrite);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(platform::LockByte0(a, false));
    EXPECT_FALSE(platform::TryLockByte0(b));
    {
        // A wait for a lock held elsewhere tries the given number of times, the delay apart.
        testsupport::FakeLockClock clock;
        EXPECT_FALSE(platform::WaitLockByte0(b, 3, std::chrono::milliseconds(250)));
        EXPECT_EQ(clock.Waited(), std::chrono::milliseconds(500));
        EXPECT_FALSE(platform::LockByte0(b, true));
        EXPECT_EQ(clock.Waited(), std::chrono::milliseconds(500 + 9000));
    }
    EXPECT_TRUE(platform::UnlockByte0(a));
    EXPECT_TRUE(platform::TryLockByte0(b));
    platform::CloseFile(a);
    platform::CloseFile(b);
}

TEST(File, FailedAtomicWriteKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.File("lorvanta.ini");
    testsupport::WriteFileBytes(path, "old");
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        testsupport::FaultInjector fault(nth, false);
        EXPECT_FALSE(platform::WriteFileAtomically(path, "new contents"));
        EXPECT_EQ(testsupport::ReadFileBytes(path), "old");
    }
    EXPECT_TRUE(platform::WriteFileAtomically(path, "new contents"));
    EXPECT_EQ(testsupport::ReadFileBytes(path), "new contents");
    EXPECT_EQ(platform::ListDirectory(dir.Path()).size(), 1u);  // no temporary file left behind
}

TEST(File, CreateNewNeverTakesAnExistingName)
{
    TempDir dir;
    testsupport::WriteFileBytes(dir.File("1.msg"), "theirs");
    errno = 0;
    EXPECT_LT(platform::OpenFileExact(dir.File("1.msg"), platform::FileMode::CreateNew), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(testsupport::ReadFileBytes(dir.File("1.msg")), "theirs");
    // Resolved ignoring case, 1.MSG is the same existing file; taken as spelt, it is a new one.
    EXPECT_LT(platform::OpenFile(dir.File("1.MSG"), platform::FileMode::CreateNew), 0);
    int fd = platform::OpenFileExact(dir.File("2.MSG"), platform::FileMode::CreateNew);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(platform::WriteFile(fd, "ours", 4));
    platform::CloseFile(fd);
    EXPECT_EQ(testsupport::ReadFileBytes(dir.File("2.MSG")), "ours");
    EXPECT_LT(platform::OpenFileExact(dir.File("2.msg"), platform::FileMode::Read), 0);
}
