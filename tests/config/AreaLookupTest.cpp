// Parsing AREA texts: configured tags and bases named directly with their kind and type.

#include "config/AreaLookup.h"

#include <gtest/gtest.h>

#include "model/EchoArea.h"

namespace {

struct RefCase {
    const char* name;
    const char* text;
    TAreaRefStatus status;
    TAreaRef::Kind kind;
    const char* pathOrTag;
    int typeCode;
};

class AreaLookupParse : public ::testing::TestWithParam<RefCase> {};

TEST_P(AreaLookupParse, GivesKindPathAndType)
{
    const RefCase& c = GetParam();
    TAreaRef ref;
    ASSERT_EQ(ParseAreaRef(c.text, ref), c.status);
    if (c.status != TAreaRefStatus::Ok)
        return;
    EXPECT_EQ(ref.kind, c.kind);
    EXPECT_EQ(ref.kind == TAreaRef::Kind::Tag ? ref.tag : ref.path, c.pathOrTag);
    EXPECT_EQ(ref.typeCode, c.typeCode);
}

using K = TAreaRef::Kind;
INSTANTIATE_TEST_SUITE_P(
    , AreaLookupParse,
    ::testing::Values(
        RefCase{"Tag", "RU.LINUX", TAreaRefStatus::Ok, K::Tag, "RU.LINUX", 1},
        RefCase{"JamDefaultsToEcho", "jam:/fido/jam/ru.linux", TAreaRefStatus::Ok, K::Jam, "/fido/jam/ru.linux", 1},
        RefCase{"PrefixIgnoresCase", "SQUISH:base,LOCAL", TAreaRefStatus::Ok, K::Squish, "base", 2},
        RefCase{"MsgDefaultsToNetmail", "msg:/fido/netmail", TAreaRefStatus::Ok, K::MsgDir, "/fido/netmail", 0},
        RefCase{"MsgAsEcho", "msg:/fido/echo,echo", TAreaRefStatus::Ok, K::MsgDir, "/fido/echo", 1},
        RefCase{"JamAsNetmail", "jam:net,net", TAreaRefStatus::Ok, K::Jam, "net", 0},
        RefCase{"CommaInsideAFolderName", "jam:/fido/a,b/base", TAreaRefStatus::Ok, K::Jam, "/fido/a,b/base", 1},
        RefCase{"UnknownType", "jam:base,mail", TAreaRefStatus::BadType, K::Jam, "", 0},
        RefCase{"NoPath", "msg:", TAreaRefStatus::EmptyPath, K::MsgDir, "", 0},
        RefCase{"NoPathBeforeType", "jam:,echo", TAreaRefStatus::EmptyPath, K::Jam, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
