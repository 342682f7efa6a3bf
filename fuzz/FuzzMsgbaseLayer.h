// Starting the message base layer once per process, for the entries that open bases through it.
// Shared by the entry libraries of this folder that link the layer.
#pragma once

#include <cstdint>

#include "msgbase/MsgBase.h"

namespace fuzzentry {

inline void StartLayer()
{
    static bool started = false;
    if (!started) {
        uint16_t record[5] = {2, 2, 0, 0, 0};
        MbStartup(record);
        started = true;
    }
}

}  // namespace fuzzentry
