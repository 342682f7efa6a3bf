// What the About box asks of the system: the mount point that holds a folder, read from the
// kernel's mount table, and the free space of a folder.

#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

namespace {

const char* const kMounts =
    "/dev/sda1 / ext4 rw 0 0\n"
    "proc /proc proc rw 0 0\n"
    "/dev/sdb1 /home ext4 rw 0 0\n"
    "/dev/sdc1 /home/me/My\\040Fido xfs rw 0 0\n"
    "tmpfs /home/me/fido2 tmpfs rw 0 0\n"
    "garbage\n";

TEST(SystemInfo, MountPointIsTheLongestMountHoldingThePath)
{
    struct Case {
        const char* path;
        const char* mount;
    } cases[] = {
        {"/home/me/fido", "/home"},                   // not /home/me/fido2: a name is not a folder
        {"/home/me/fido2/bases", "/home/me/fido2"},
        {"/home/me/My Fido/point", "/home/me/My Fido"},  // the table escapes the blank
        {"/home", "/home"},
        {"/homer", "/"},
        {"/var/spool/fido", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::MountPointOf(c.path, kMounts), c.mount);
    }
    EXPECT_EQ(platform::MountPointOf("/x", ""), "/");
}

TEST(SystemInfo, FreeSpaceOfAFolderThatIsNotThereCannotBeRead)
{
    EXPECT_FALSE(platform::FreeSpaceOf("/nonexistent/lorvanta/folder").has_value());
    EXPECT_FALSE(platform::FreeSpaceOf("").has_value());
    const auto root = platform::FreeSpaceOf("/");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->mountPoint, "/");
    EXPECT_GT(platform::PhysicalMemoryBytes(), 0u);
}

}  // namespace
