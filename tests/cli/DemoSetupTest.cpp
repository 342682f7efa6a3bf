// The demo point setup: created complete, readable by the tosser-configuration reader and the
// command-line tool, and never written over an existing folder's contents.

#include "demo/DemoSetup.h"

#include <gtest/gtest.h>

#include <set>

#include "CliTestSupport.h"
#include "config/TosserConfig.h"
#include "support/TempDir.h"

namespace {

using clitest::JsonLines;

TEST(DemoSetup, CreatesAPointSetupTheToolCanRead)
{
    testsupport::TempDir tmp;
    const clitest::TCliResult made = clitest::RunCli(tmp.Path(), {"demo", "point"});
    ASSERT_EQ(made.status, 0) << made.err;

    // The configuration as a tosser-configuration reader sees it; its paths are relative to the
    // setup folder, where the program runs.
    TTosserReadContext context;
    context.pathSubsts.emplace_back("mail/", tmp.File("point/mail/"));
    const TTosserReadResult cfg = ReadHptConfig(tmp.File("point/fidoconfig"), context);
    ASSERT_EQ(cfg.status, TosserReadStatus::Read);
    std::set<int> kinds;
    std::set<uint16_t> bases;
    for (const TAreaRecord& a : cfg.areas) {
        kinds.insert(a.kind);
        bases.insert(a.BaseKind());
    }
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(bases, (std::set<uint16_t>{kMbOpenMsgDir, kMbOpenJam, kMbOpenSquish}));

    const clitest::TCliResult areas = clitest::RunCli(tmp.Path(), {"--dir", "point", "areas", "--json"});
    ASSERT_EQ(areas.status, 0) << areas.err;
    size_t total = 0;
    for (const auto& a : JsonLines(areas.out)) {
        EXPECT_GT(a["count"].get<int>(), 0) << a.dump();
        total += a["count"].get<size_t>();
    }
    EXPECT_GE(total, 24u);

    // Reply chains, kludges and the echomail tail are there, in Russian.
    const auto msgs = JsonLines(clitest::RunCli(tmp.Path(), {"--dir", "point", "dump", "RU.LINUX.NOVICE", "--json"}).out);
    ASSERT_FALSE(msgs.empty());
    bool reply = false, tail = false, cyrillic = false;
    for (const auto& m : msgs) {
        reply = reply || m["replyTo"].get<uint32_t>() != 0;
        tail = tail || m["tail"].get<std::string>().find("SEEN-BY:") != std::string::npos;
        cyrillic = cyrillic || m["body"].get<std::string>().find("Привет") != std::string::npos;
    }
    EXPECT_TRUE(reply && tail && cyrillic);

    const clitest::TCliResult compiled = clitest::RunCli(tmp.File("point"), {"nodelist", "compile"});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    const auto point = JsonLines(clitest::RunCli(tmp.File("point"), {"nodelist", "find", "2:5099/42.7", "--json"}).out);
    ASSERT_EQ(point.size(), 1u);
    EXPECT_EQ(point[0]["name"], "Dmitry_Sokolov");
}

TEST(DemoSetup, RefusesAFolderThatHoldsAnything)
{
    testsupport::TempDir tmp;
    testsupport::WriteFileBytes(tmp.File("lorvanta.ini"), "[UserInfo]\r\n");
    const clitest::TCliResult r = clitest::RunCli(tmp.Path(), {"demo", "."});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not empty"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::ReadFileBytes(tmp.File("lorvanta.ini")), "[UserInfo]\r\n");
}

}  // namespace
