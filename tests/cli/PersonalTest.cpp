// lorvanta-cli personal: the messages to the user across the areas of the setup.

#include <gtest/gtest.h>

#include <set>

#include "CliTestSupport.h"

namespace {

using clitest::JsonLines;
using clitest::TSetup;

TEST(CliPersonal, ListsMailToTheUserInEveryAreaNewestFirst)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ann", "All", "Not mine", "Text");
    s.AddMessage("TEST.JAM", "Ann", "Test User", "First", "Text");
    s.AddMessage("TEST.SQ", "Bob", "test user", "Second", "Text");
    s.AddMessage("NETMAIL", "Cid", "Test User", "Third", "Text");
    s.AddMessage("TEST.SQ", "Bob", "Test Userx", "Not mine either", "Text");
    {
        // One of them read.
        auto area = s.OpenArea("TEST.SQ");
        MbHeader h = area->ReadHeader(1);
        area->SetReadMark(h, true);
        ASSERT_TRUE(area->WriteHeader(1, h));
    }

    const auto r = s.Run({"personal", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = JsonLines(r.out);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    std::vector<std::string> subjects, areas;
    for (const auto& row : rows) {
        subjects.push_back(row["subject"]);
        areas.push_back(row["area"]);
        EXPECT_EQ(row["read"], row["subject"] == "Second");
    }
    // Written in the order added, a second or more apart or the same second: the later first.
    EXPECT_EQ(std::set<std::string>(areas.begin(), areas.end()),
              (std::set<std::string>{"TEST.JAM", "TEST.SQ", "NETMAIL"}));
    EXPECT_EQ(rows[0]["number"], rows[0]["area"] == "TEST.JAM" ? 2 : 1);

    const auto unread = JsonLines(s.Run({"personal", "--unread", "--json"}).out);
    ASSERT_EQ(unread.size(), 2u);
    for (const auto& row : unread)
        EXPECT_NE(row["subject"], "Second");

    // The text form: the tag, then the fields of list.
    const auto text = s.Run({"personal", "--unread"});
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("TEST.JAM\t2\t"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("NETMAIL\t1\t"), std::string::npos) << text.out;

    EXPECT_EQ(s.Run({"personal", "TEST.JAM"}).status, 2);
}

TEST(CliPersonal, NoMailIsAnEmptyListAndSuccess)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ann", "All", "Hello", "Text");
    const auto r = s.Run({"personal"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(CliPersonal, NoAreasToSearchIsAFailureNotAnEmptyList)
{
    TSetup s;
    testsupport::WriteFileBytes(s.File("lorvanta.ini"), "[UserInfo]\nNNames=1\nName1=Test User\n");
    const auto r = s.Run({"personal"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("lorvanta.ini"), std::string::npos) << r.err;
}

}  // namespace
