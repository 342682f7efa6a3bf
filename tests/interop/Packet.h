// A small writer and reader of FTS-0001 type 2+ packets, so the interop tests can feed a tosser
// and read what it exports. Only what the tests need: one packet header, packed messages, the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/MsgBase.h"

namespace interop {

struct PacketMessage {
    TFidoAddr orig;       ///< zone and point travel in the kludges (INTL/FMPT/TOPT), as on the wire
    TFidoAddr dest;
    uint16_t attributes = 0;
    uint16_t cost = 0;
    std::string dateTime = "22 Dec 26  10:00:00";  ///< FTS-0001 date text (19 characters)
    std::string toName;
    std::string fromName;
    std::string subject;
    std::string text;     ///< the whole text with AREA:, kludges, SEEN-BY and PATH, lines ending in CR
};

struct Packet {
    TFidoAddr orig;
    TFidoAddr dest;
    std::string password;
    std::vector<PacketMessage> messages;
};

/// The bytes of a type 2+ packet.
std::string WritePacket(const Packet& packet);
/// Parses packet bytes; false when they are not a well-formed type 2 packet.
bool ReadPacket(const std::string& bytes, Packet& packet);

}  // namespace interop
