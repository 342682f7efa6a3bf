// The twit list: which entries are patterns, what they match, and the list in the settings file.

#include "config/TwitList.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/Settings.h"
#include "support/TempDir.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

MbHeader Header(const char* from, TFidoAddr orig)
{
    MbHeader h;
    std::strncpy(h.fromName, from, sizeof h.fromName - 1);
    h.origAddr = orig;
    return h;
}

TEST(TwitList, MatchesByNameAndByAddressPattern)
{
    struct Case {
        const char* entry;
        const char* from;
        TFidoAddr orig;
        bool twit;
    } cases[] = {
        // Names: whole name, A-Z without case, wild cards.
        {"Vasya Pupkin", "Vasya Pupkin", {2, 5020, 1, 0}, true},
        {"vasya pupkin", "VASYA PUPKIN", {2, 5020, 1, 0}, true},
        {"Vasya Pupkin", "Vasya Pupkin Jr", {2, 5020, 1, 0}, false},
        {"Vasya*", "Vasya Pupkin Jr", {}, true},
        {"*pupkin*", "Vasily Pupkinov", {}, true},
        {"V?sya Pupkin", "Vasya Pupkin", {}, true},
        {"V?sya Pupkin", "Vsya Pupkin", {}, false},
        {"*", "Anybody", {}, true},
        {"  Vasya Pupkin  ", "Vasya Pupkin", {}, true},
        // A Cyrillic name as the settings file holds it (CP1251) matches the base's CP866 bytes.
        {"\xC2\xE0\xF1\xFF", "\x82\xA0\xE1\xEF", {}, true},
        // Addresses: the node itself, its points, a whole net.
        {"2:5020/100", "X", {2, 5020, 100, 0}, true},
        {"2:5020/100", "X", {2, 5020, 100, 5}, false},
        {"2:5020/100", "X", {2, 5020, 1000, 0}, false},
        {"2:5020/100.*", "X", {2, 5020, 100, 5}, true},
        {"2:5020/100.*", "X", {2, 5020, 100, 0}, true},
        {"2:5020/100.5", "X", {2, 5020, 100, 5}, true},
        {"2:5020/*", "X", {2, 5020, 77, 3}, true},
        {"2:5020/*", "X", {2, 5030, 77, 0}, false},
        {"*:*/*.7", "X", {1, 2, 3, 7}, true},
        {"2:50??/1", "X", {2, 5099, 1, 0}, true},
        {"2:50??/1", "X", {2, 50, 1, 0}, false},
        // An author without any address is nobody's address.
        {"*:*/*", "X", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " / " + c.from);
        TTwitList list;
        EXPECT_TRUE(list.SetEntries({c.entry}).empty());
        EXPECT_EQ(list.IsTwit(Header(c.from, c.orig)), c.twit);
    }
}

TEST(TwitList, MalformedEntriesAreReportedAndMatchNothing)
{
    TTwitList list;
    const auto bad = list.SetEntries({"2:5020", "2:50x0/1", "2:5020/1.", "5020/1:2", "", "   ", "Good Name"});
    EXPECT_EQ(bad, (std::vector<std::string>{"2:5020", "2:50x0/1", "2:5020/1.", "5020/1:2", "", "   "}));
    EXPECT_EQ(list.Entries().size(), 7u);  // kept, to be written back as they were
    EXPECT_FALSE(list.IsTwit(Header("2:5020", {2, 5020, 0, 0})));
    EXPECT_TRUE(list.IsTwit(Header("good name", {})));
    EXPECT_FALSE(list.Add("Good Name"));
    EXPECT_FALSE(list.Add("2:50x0/1"));
    EXPECT_TRUE(list.Add("Other"));
    EXPECT_EQ(list.Entries().back(), "Other");
}

TEST(TwitList, HostilePatternsStayFast)
{
    // Backtracking matchers take exponential time here; this one is bounded by the lengths.
    const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
    EXPECT_FALSE(WildMatch(pattern, std::string(35, 'a'), true));
    EXPECT_TRUE(WildMatch("a*", "abc", false));
    EXPECT_FALSE(WildMatch("A*", "abc", false));
    EXPECT_TRUE(WildMatch("", "", false));
    EXPECT_FALSE(WildMatch("", "x", false));
}

TEST(TwitList, IsKeptInTheSettingsFile)
{
    TempDir dir;
    WriteFileBytes(dir.File("lorvanta.ini"), "[TwitList]\nCount=3\nTwit1=Vasya Pupkin\nTwit2=2:50x0/1\nTwit3=2:5020/*\nHide=1\n");
    TSettingsEnvironment env;
    env.programDir = dir.Path();
    TSettings s;
    TMessageStrings strings;
    const TSettingsLoadResult loaded = LoadSettings(s, strings, env);
    EXPECT_EQ(loaded.badTwitEntries, std::vector<std::string>{"2:50x0/1"});
    EXPECT_TRUE(s.twits.hide);
    EXPECT_TRUE(s.twits.IsTwit(Header("Nobody", {2, 5020, 3, 0})));
    ASSERT_TRUE(s.twits.Add("Petya"));
    s.twits.hide = false;
    ASSERT_TRUE(SaveSettings(s).Ok());

    TSettings again;
    LoadSettings(again, strings, env);
    EXPECT_EQ(again.twits.Entries(),
              (std::vector<std::string>{"Vasya Pupkin", "2:50x0/1", "2:5020/*", "Petya"}));
    EXPECT_FALSE(again.twits.hide);
}

}  // namespace
