// Reads every message of an open base through the message base layer, for comparisons.
#pragma once

#include <string>
#include <vector>

#include "msgbase/MsgBase.h"

namespace interop {

struct ReadMessage {
    MbHeader header;
    std::string text;   ///< the text as the layer returns it (trailer lines included)
    std::string ctrl;   ///< the control string
    uint32_t id = 0;
};

/// Every message 1..count; `error` names the first message that failed (empty when none did).
std::vector<ReadMessage> ReadAllMessages(MbArea* area, std::string& error);

/// Writes one new message; returns its number (0 on failure).
uint32_t WriteNewMessage(MbArea* area, const MbHeader& header, const std::string& text,
                         const std::string& ctrl);

}  // namespace interop
