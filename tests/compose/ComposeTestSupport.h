// Areas in a temporary directory and a composition record with fixed, predictable line sets.
#pragma once

#include <memory>
#include <string>

#include "compose/ComposeEnv.h"
#include "model/EchoArea.h"
#include "support/TempDir.h"

namespace composetest {

constexpr TFidoAddr kOwn{2, 5020, 1, 0};

inline void StartMessageBases()
{
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
}

/// A *.msg area at `dir`/`name`, netmail or echomail, with the own address kOwn.
inline std::unique_ptr<TEchoArea> MakeMsgArea(const testsupport::TempDir& dir, const std::string& name,
                                              int typeCode, const std::string& tag = "TEST.AREA",
                                              const std::string& description = "")
{
    const uint16_t flags =
        uint16_t(kMbOpenMsgDir | (typeCode == TEchoArea::kNetmail ? kMbOpenLocal : kMbOpenEcho));
    return std::make_unique<TMsgEchoArea>(tag, dir.File(name) + "/", flags, kMbModeOpenOrCreate,
                                          kOwn.zone | (uint32_t(kOwn.net) << 16),
                                          kOwn.node | (uint32_t(kOwn.point) << 16), description, "",
                                          typeCode);
}

/// Six standard templates, all empty, and single-line sets that always give the same lines.
inline TComposeEnv MakeEnv()
{
    TComposeEnv env;
    env.templates.resize(6);
    env.taglines.lines = {"Tag"};
    env.tearlines.lines = {"Tear"};
    env.origins.lines = {"Home"};
    env.names = {"Sysop Name"};
    env.addresses = {kOwn};
    return env;
}

}  // namespace composetest
