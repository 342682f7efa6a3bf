// For tests whose messages are told apart by their subjects.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/MsgBase.h"

/// The position of the first message of `area` whose subject is `subject`, found by reading the
/// headers; 0 when there is none.
inline uint32_t PositionOfSubject(MbArea* area, const std::string& subject)
{
    for (uint32_t n = 1; n <= area->count; ++n) {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
        if (!msg)
            continue;
        MbHeader h;
        uint32_t got = MbReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr);
        MbCloseMessage(msg);
        if (got != 0xFFFFFFFFu && subject == h.subject)
            return n;
    }
    return 0;
}
