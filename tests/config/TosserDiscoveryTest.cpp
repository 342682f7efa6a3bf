// Finding a point's tosser configuration in the usual places, and the address a user types.

#include <gtest/gtest.h>

#include <filesystem>

#include "config/SettingsSections.h"
#include "config/TosserDiscovery.h"
#include "support/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(TosserDiscovery, ListsEachPlaceInOrderOnceWithItsAreaCount)
{
    TempDir home, etc;
    std::filesystem::create_directories(home.File(".husky"));
    std::filesystem::create_directories(home.File("fido"));
    WriteFileBytes(home.File(".husky/config"), "EchoArea A /x/a -b Jam\nEchoArea B /x/b -b Squish\nEchoArea C passthrough\n");
    WriteFileBytes(home.File("SQUISH.CFG"), "EchoArea S.ONE /x/s -$\n");
    WriteFileBytes(home.File("fido/areas.bbs"), "/x/one ONE\n/x/two TWO\n/x/three THREE\n");
    WriteFileBytes(home.File("crashmail.prefs"), "SYSOP \"Me\"\n");
    WriteFileBytes(etc.File("config"), "EchoArea E /x/e\n");

    TTosserSearchPlaces places;
    places.home = home.Path();
    places.etcHusky = etc.File("config");
    places.fidoconfig = home.File(".husky/config");  // named twice: listed once, as $FIDOCONFIG
    const std::vector<TTosserCandidate> found = FindTosserConfigs(places, {});
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].place, "$FIDOCONFIG");
    EXPECT_EQ(found[0].type, 2);
    EXPECT_EQ(found[0].areaCount, 2u);  // the passthrough area has no base
    EXPECT_EQ(found[1].path, etc.File("config"));
    EXPECT_EQ(found[1].areaCount, 1u);
    // A name in other letter case is found as it is spelt on disk.
    EXPECT_EQ(found[2].type, 1);
    EXPECT_EQ(found[2].path, home.File("SQUISH.CFG"));
    EXPECT_EQ(found[2].areaCount, 1u);
    EXPECT_EQ(found[3].type, 3);
    EXPECT_EQ(found[3].place, "~/fido/areas.bbs");
    EXPECT_EQ(found[3].areaCount, 3u);
    // crashmail's own file is listed, but as nothing the program can read.
    EXPECT_EQ(found[4].type, -1);
    EXPECT_EQ(found[4].place, "~/crashmail.prefs");
}

TEST(TosserDiscovery, NothingWhereNothingIs)
{
    TempDir home;
    TTosserSearchPlaces places;
    places.home = home.Path();
    places.etcHusky = home.File("missing");
    places.fidoconfig = home.File("also-missing");
    EXPECT_TRUE(FindTosserConfigs(places, {}).empty());
    // A folder where a file is looked for is no configuration.
    std::filesystem::create_directories(home.File("fido/config"));
    EXPECT_TRUE(FindTosserConfigs(places, {}).empty());
}

TEST(TypedAddress, ParsesTheTwoFormsAndNothingElse)
{
    struct Case {
        const char* text;
        bool ok;
        TFidoAddr addr;
    };
    const Case cases[] = {
        {"2:5020/1234.5", true, {2, 5020, 1234, 5}},
        {"2:5020/1234", true, {2, 5020, 1234, 0}},
        {"  1:2/3  ", true, {1, 2, 3, 0}},
        {"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}},
        {"65536:1/1", false, {}},
        {"2:5020", false, {}},
        {"2:5020/", false, {}},
        {"2:5020/1.", false, {}},
        {"2:5020/1.5x", false, {}},
        {"2:5020/x", false, {}},
        {"2 :5020/1", false, {}},
        {"", false, {}},
        {"0000002:5020/1", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<TFidoAddr> a = ParseTypedAddress(c.text);
        ASSERT_EQ(a.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(a->zone, c.addr.zone);
            EXPECT_EQ(a->net, c.addr.net);
            EXPECT_EQ(a->node, c.addr.node);
            EXPECT_EQ(a->point, c.addr.point);
        }
    }
}
