// The exit hook that closes Squish areas still open when the process ends: it must run after the
// layer's own bookkeeping is gone from the stack of static destructors, and leave a valid base.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "msgbase/Control.h"
#include "msgbase/MsgBase.h"
#include "support/TempDir.h"

TEST(ExitHook, SquishAreaLeftOpenAtExitIsClosedCleanly)
{
    testsupport::TempDir dir;
    const std::string base = dir.File("echo");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        uint16_t rec[5] = {2, 2, 0, 0, 0};
        MbStartup(rec);
        MbArea* area = MbOpenArea(base.c_str(), kMbModeCreate, kMbOpenSquish | kMbOpenEcho);
        if (!area)
            _exit(3);
        MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
        MbHeader h;
        CopyField(h.fromName, sizeof h.fromName, "Ann");
        CopyField(h.toName, sizeof h.toName, "All");
        if (!msg || MbWriteMessage(msg, 0, &h, "text\r", 5, 5, 0, nullptr) != 0)
            _exit(4);
        MbCloseMessage(msg);
        // The area stays open: the normal exit path (static destructors, then the hook) closes it.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A use after free in the hook makes the sanitizers end the child with a non-zero status.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    uint16_t rec[5] = {2, 2, 0, 0, 0};
    MbStartup(rec);
    MbArea* area = MbOpenArea(base.c_str(), kMbModeOpen, kMbOpenSquish | kMbOpenEcho);
    ASSERT_NE(area, nullptr) << "error " << MbLastError;
    EXPECT_EQ(area->count, 1u);
    EXPECT_EQ(MbCloseArea(area), 0);
}
