// Every write operation of every format, run with its 1st, 2nd, 3rd ... write-side system call
// failing, once and from then on: the operation reports error 4, and the base opened afresh
// holds every message it held before, as it was, but the one being changed.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "msgbase/MsgBase.h"
#include "support/BaseKit.h"
#include "support/FaultInjection.h"
#include "support/TempDir.h"

namespace {

using testsupport::StoredMessage;

struct Format {
    const char* name;
    uint16_t flags;
    const char* base;  // under the test's folder; a *.msg folder ends in '/'
};

const Format kFormats[] = {
    {"Jam", kMbOpenJam | kMbOpenEcho, "echo"},
    {"Squish", kMbOpenSquish | kMbOpenEcho, "echo"},
    {"MsgDir", kMbOpenMsgDir, "netmail/"},
};

struct WriteOp {
    const char* name;
    uint32_t touched;  // the number of the message the operation changes (0: none)
    bool (*run)(MbArea* area);
};

// Writes message `number` of mode `mode` (0 replaces, 2 rewrites) with `h`, and `text` when given.
bool Write(MbArea* area, uint16_t mode, uint32_t number, const MbHeader& h, const std::string* text)
{
    MbMessage* msg = MbOpenMessage(area, mode, number);
    if (!msg)
        return false;
    const uint32_t n = text ? uint32_t(text->size()) : 0;
    const bool ok = MbWriteMessage(msg, 0, &h, text ? text->data() : nullptr, n, n, 0, nullptr) == 0;
    const uint16_t error = MbLastError;
    const bool closed = MbCloseMessage(msg) == 0;
    if (!ok)
        MbLastError = error;
    return ok && closed;
}

MbHeader HeaderOf(MbArea* area, uint32_t number)
{
    StoredMessage m;
    EXPECT_TRUE(testsupport::ReadStored(area, number, m));
    return m.header;
}

const WriteOp kOps[] = {
    {"Add", 0,
     [](MbArea* a) { return testsupport::AddMessage(a, testsupport::MakeHeader("New", "All", "new"), std::string(700, 'n')) != 0; }},
    {"MarkRead", 2,
     [](MbArea* a) {
         MbHeader h = HeaderOf(a, 2);
         h.attributes |= kAttrRcd;
         return Write(a, kMsgReadWrite, 2, h, nullptr);
     }},
    {"RewriteHeader", 2,
     [](MbArea* a) {
         MbHeader h = HeaderOf(a, 2);
         std::strcpy(h.subject, "a longer subject than the one before");
         std::strcpy(h.toName, "Somebody Else");
         return Write(a, kMsgReadWrite, 2, h, nullptr);
     }},
    {"Replace", 2,
     [](MbArea* a) {
         const std::string text(400, 'r');
         return Write(a, kMsgCreate, 2, testsupport::MakeHeader("R", "All", "replaced"), &text);
     }},
    {"Delete", 2, [](MbArea* a) { return MbDeleteMessage(a, 2) == 0; }},
    {"DeleteUnderLock", 2, [](MbArea* a) { return testsupport::DeleteUnderLock(a, 2); }},
    {"StoreHighWater", 0, [](MbArea* a) { return MbStoreHighWater(a, 3) == 0; }},
};

struct Case {
    Format format;
    WriteOp op;
    uint16_t error = MB_EWRITE;  // what a failed run reports
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.format.name << " " << c.op.name; }

class WriteFaults : public ::testing::TestWithParam<Case> {};

TEST_P(WriteFaults, ReportTheErrorAndSpareEveryOtherMessage)
{
    const Format& format = GetParam().format;
    const WriteOp& op = GetParam().op;
    uint16_t rec[5] = {2, 2, 0, 0, 0};
    MbStartup(rec);
    testsupport::TempDir good, work;
    const std::string goodBase = good.File(format.base);
    std::map<uint32_t, StoredMessage> before;  // by number
    {
        MbArea* area = MbOpenArea(goodBase.c_str(), kMbModeCreate, format.flags);
        ASSERT_NE(area, nullptr);
        for (int i = 0; i < 4; ++i) {
            MbHeader h = testsupport::MakeHeader("Sender", "All", "message " + std::to_string(i + 1));
            h.origAddr = {2, 5020, 1, 0};
            h.destAddr = {2, 5020, 2, 0};
            ASSERT_EQ(testsupport::AddMessage(area, h, std::string(200 + 50 * i, char('a' + i)) + "\r",
                                              "\x01MSGID: 2:5020/1 " + std::to_string(i + 1)),
                      uint32_t(i + 1));
        }
        for (uint32_t n = 1; n <= area->count; ++n)
            ASSERT_TRUE(testsupport::ReadStored(area, n, before[n]));
        ASSERT_EQ(MbCloseArea(area), 0);
    }
    const std::string base = work.File(format.base);
    MbArea* area = nullptr;
    uint16_t error = MB_OK;
    for (bool persistent : {false, true}) {
        const int faulted = testsupport::ForEachFault(
            persistent, 99,
            [&] {
                std::filesystem::remove_all(work.Path());
                std::filesystem::copy(good.Path(), work.Path(), std::filesystem::copy_options::recursive);
                area = MbOpenArea(base.c_str(), kMbModeOpen, format.flags);
                ASSERT_NE(area, nullptr);
            },
            [&] {
                // Closing may write too (a base header kept in memory); its failure counts.
                const bool ok = op.run(area);
                error = MbLastError;
                const bool closed = MbCloseArea(area) == 0;
                if (ok && !closed)
                    error = MbLastError;
                return ok && closed;
            },
            [&](const testsupport::FaultRun& run) {
                EXPECT_FALSE(run.ok);
                EXPECT_EQ(error, GetParam().error);
                MbArea* reopened = MbOpenArea(base.c_str(), kMbModeOpen, format.flags);
                ASSERT_NE(reopened, nullptr) << "error " << MbLastError;
                // Numbers stay: the operations change message 2 at most, or add one after the rest.
                for (const auto& [n, was] : before) {
                    if (n == op.touched)
                        continue;
                    SCOPED_TRACE("message " + std::to_string(n));
                    const uint32_t at = op.touched && n > op.touched && reopened->count < before.size() ? n - 1 : n;
                    StoredMessage now;
                    ASSERT_TRUE(testsupport::ReadStored(reopened, at, now));
                    EXPECT_EQ(now.text, was.text);
                    EXPECT_EQ(now.ctrl, was.ctrl);
                    EXPECT_STREQ(now.header.subject, was.header.subject);
                    EXPECT_STREQ(now.header.fromName, was.header.fromName);
                    EXPECT_EQ(now.header.attributes & ~kAttrUidValid, was.header.attributes & ~kAttrUidValid);
                }
                MbCloseArea(reopened);
            });
        EXPECT_GT(faulted, 0) << "the operation made no write-side call";
    }
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Format& f : kFormats) {
        for (const WriteOp& op : kOps) {
            const std::string format = f.name, name = op.name;
            // JAM refuses a delete while the caller holds the base lock; a netmail folder keeps
            // no high-water mark.
            if ((format == "Jam" && name == "DeleteUnderLock") || (format == "MsgDir" && name == "StoreHighWater"))
                continue;
            // A *.msg file that cannot be removed is reported as not found.
            const bool notFound = format == "MsgDir" && name.starts_with("Delete");
            cases.push_back({f, op, notFound ? uint16_t(MB_ENOTFOUND) : uint16_t(MB_EWRITE)});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFaults, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.format.name) + "_" + info.param.op.name;
                         });

}  // namespace
