// The messages of the demo point setup: a netmail area, three echo conferences and a bad-mail
// area of an invented Russian point, with reply chains, quotes and signature lines. Texts are
// UTF-8 here; the setup stores them in CP866 as a tosser would have.
#pragma once

#include <cstddef>

namespace demo {

/// One message. Lines of `body` are separated by '\n'; it ends with the tearline and the
/// origin line (echomail) as the writer's program put them.
struct TDemoMessage {
    const char* from;
    const char* fromAddr;  ///< "zone:net/node.point"
    const char* to;
    const char* toAddr;    ///< netmail only, else null
    const char* subject;
    int hoursAgo;          ///< written this many hours before the setup was made
    int replyTo;           ///< index of the answered message in the same area, -1 for none
    const char* pid;
    bool read;
    const char* body;
};

enum class TDemoBase { MsgDir, Jam, Squish };

struct TDemoArea {
    const char* keyword;      ///< the area's kind as a tosser keyword: NetArea, EchoArea, BadArea
    const char* tag;
    const char* path;         ///< relative to the setup folder
    TDemoBase base;
    const char* description;  ///< UTF-8; null for none
    const char* group;        ///< group letter, null for none
    const TDemoMessage* messages;
    size_t count;
    size_t seen;              ///< messages counted at the "last run": the rest show as new
    size_t lastRead;          ///< 0-based position of the last-read mark
};

extern const TDemoArea kDemoAreas[];
extern const size_t kDemoAreaCount;

/// The user of the setup and the node they are a point of.
constexpr const char* kUserName = "Dmitry Sokolov";
constexpr const char* kUserAddr = "2:5099/42.7";
constexpr const char* kBossAddr = "2:5099/42";

}  // namespace demo
