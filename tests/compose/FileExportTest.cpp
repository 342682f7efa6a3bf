// The text-file export over a real area: what the file holds, progress, stopping, and a disk
// that fills up (/dev/full), which must end the export with the error instead of a short file.

#include "compose/FileExport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "ComposeTestSupport.h"
#include "msgbase/Control.h"

namespace {

using composetest::MakeEnv;
using composetest::MakeMsgArea;

class FileExport : public testing::Test {
protected:
    void SetUp() override
    {
        composetest::StartMessageBases();
        m_area = MakeMsgArea(m_dir, "area", TEchoArea::kEchomail);
        m_env = MakeEnv();
        m_env.templates[4].text = "Subj: @subj@\r@body@";
        for (const char* subject : {"one", "two", "three", "four"}) {
            auto msg = m_area->NewMessage("Sysop", m_area->Address(), {m_area->Address()});
            CopyField(msg->header.subject, sizeof msg->header.subject, subject);
            msg->body = std::string("Body of ") + subject + "\r\x8F\xE0\xA8\xA2\xA5\xE2\r";  // "Привет" in CP866
            ASSERT_TRUE(msg->Save(m_area.get(), true, TKludgeDefaults{"t", "0300", "CP866 2"}));
        }
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<TEchoArea> m_area;
    TComposeEnv m_env;
};

TEST_F(FileExport, WritesEachMessageInCp1251WithCrLfAndReportsProgressBeforeEach)
{
    const std::string path = m_dir.File("out.txt");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<int> progress;
    const TFileExportResult r = ExportToFile(f, *m_area, {1, 2, 3, 4}, m_env, [&](int p) { progress.push_back(p); }, {});
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(r.status, TFileExportResult::Status::Done);
    EXPECT_EQ(r.written, 4u);
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75}));
    const std::string text = testsupport::ReadFileBytes(path);
    const std::string second = "Subj: two\r\nBody of two\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n\r\n";  // "Привет" in CP1251
    EXPECT_NE(text.find(second), std::string::npos) << text;
    EXPECT_EQ(text.rfind("Subj: ", 0), 0u);
    EXPECT_LT(text.find("one"), text.find("four"));
}

TEST_F(FileExport, StopsWhenAskedAndKeepsWhatWasWritten)
{
    const std::string path = m_dir.File("out.txt");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    int polls = 0;
    const TFileExportResult r = ExportToFile(f, *m_area, {1, 2, 3, 4}, m_env, {}, [&] { return ++polls > 2; });
    std::fclose(f);
    EXPECT_EQ(r.status, TFileExportResult::Status::Stopped);
    EXPECT_EQ(r.written, 2u);
    const std::string text = testsupport::ReadFileBytes(path);
    EXPECT_NE(text.find("Subj: two"), std::string::npos);
    EXPECT_EQ(text.find("Subj: three"), std::string::npos);
}

TEST_F(FileExport, FullDiskEndsTheExportWithTheError)
{
    std::FILE* f = std::fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    int calls = 0;
    const TFileExportResult r = ExportToFile(f, *m_area, {1, 2, 3, 4}, m_env, [&](int) { ++calls; }, {});
    std::fclose(f);
    EXPECT_EQ(r.status, TFileExportResult::Status::WriteFailed);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(r.written, 0u);
    EXPECT_EQ(calls, 1) << "the export goes on after the write failed";
}

}  // namespace
