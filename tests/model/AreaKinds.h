// The three base formats the model tests run over, and an area of each made the way the
// configuration readers make it. Shared by the tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/EchoArea.h"
#include "msgbase/MsgBase.h"

namespace modeltest {

enum class Kind { Jam, Squish, MsgDir };

inline const char* KindName(Kind k)
{
    switch (k) {
    case Kind::Jam: return "Jam";
    case Kind::Squish: return "Squish";
    case Kind::MsgDir: return "MsgDir";
    }
    return "";
}

/// The names of the tests run over each kind.
inline std::string KindTestName(const testing::TestParamInfo<Kind>& info) { return KindName(info.param); }

inline constexpr TFidoAddr kOwn{2, 5020, 1, 0};

inline uint32_t ZoneNet(const TFidoAddr& a) { return a.zone | (uint32_t(a.net) << 16); }
inline uint32_t NodePoint(const TFidoAddr& a) { return a.node | (uint32_t(a.point) << 16); }

/// The open flags the configuration readers pass for an area of this kind and type.
inline uint16_t FlagsFor(Kind kind, int typeCode)
{
    uint16_t f = kind == Kind::Jam ? kMbOpenJam : kind == Kind::Squish ? kMbOpenSquish : kMbOpenMsgDir;
    return uint16_t(f | (typeCode == TEchoArea::kNetmail ? 0 : kMbOpenEcho));
}

/// The area of this kind over `basePath` (a *.msg folder ends in its separator), opened or made.
inline std::unique_ptr<TEchoArea> MakeArea(Kind kind, const std::string& basePath,
                                           int typeCode = TEchoArea::kEchomail,
                                           const std::string& tag = "TEST.AREA", TFidoAddr own = kOwn)
{
    const uint16_t flags = FlagsFor(kind, typeCode);
    switch (kind) {
    case Kind::Jam:
        return std::make_unique<TJamEchoArea>(tag, basePath, flags, kMbModeOpenOrCreate,
                                              ZoneNet(own), NodePoint(own), "", "", typeCode);
    case Kind::Squish:
        return std::make_unique<TSqEchoArea>(tag, basePath, flags, kMbModeOpenOrCreate,
                                             ZoneNet(own), NodePoint(own), "", "", typeCode);
    case Kind::MsgDir:
        return std::make_unique<TMsgEchoArea>(tag, basePath, flags, kMbModeOpenOrCreate,
                                              ZoneNet(own), NodePoint(own), "", "", typeCode);
    }
    return nullptr;
}

}  // namespace modeltest
