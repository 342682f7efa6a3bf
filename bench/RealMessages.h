// The messages of the real Squish base in the shared data (RU.LINUX.CHAINIK), read once through
// the message base layer: the material the benchmarks cycle through to fill their areas.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "msgbase/MsgBase.h"

struct RealMessage {
    MbHeader header;
    std::string text;
    std::string ctrl;
};

inline const std::vector<RealMessage>& RealMessages()
{
    static const std::vector<RealMessage> messages = [] {
        uint16_t record[5] = {2, 2, 0, 0, 0};
        MbStartup(record);
        std::vector<RealMessage> out;
        const std::string path = std::string(LV_SHARED_DATA) + "/bases/squish/ru.linux.chainik";
        MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, kMbOpenSquish | kMbOpenEcho);
        if (!area) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            std::exit(1);
        }
        for (uint32_t n = 1; n <= area->count; ++n) {
            MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
            if (!msg)
                continue;
            std::vector<char> text(MbTextLength(msg) + 1), ctrl(MbControlLength(msg) + 1);
            RealMessage m;
            const uint32_t got = MbReadMessage(msg, &m.header, 0, uint32_t(text.size() - 1), text.data(),
                                               uint32_t(ctrl.size() - 1), ctrl.data());
            MbCloseMessage(msg);
            if (got == 0xFFFFFFFFu)
                continue;
            m.text.assign(text.data(), got);
            m.ctrl.assign(ctrl.data(), strnlen(ctrl.data(), ctrl.size() - 1));
            out.push_back(std::move(m));
        }
        MbCloseArea(area);
        return out;
    }();
    return messages;
}

/// Writes message k of RealMessages() (cycling through them) as a new message of `area`, its
/// subject led by k so that no two are alike. True when it was written and closed.
inline bool WriteRealMessage(MbArea* area, uint32_t k)
{
    const auto& sources = RealMessages();
    const RealMessage& s = sources[k % sources.size()];
    MbHeader h = s.header;
    std::snprintf(h.subject, sizeof h.subject, "%u %.60s", k, s.header.subject);
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
    bool ok = msg && MbWriteMessage(msg, 0, &h, s.text.data(), uint32_t(s.text.size()), uint32_t(s.text.size()),
                                    uint32_t(s.ctrl.size()), s.ctrl.data()) == 0;
    if (msg)
        ok = MbCloseMessage(msg) == 0 && ok;
    return ok;
}
