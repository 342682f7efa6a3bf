#include "interop/BaseReader.h"

#include <vector>

namespace interop {

std::vector<ReadMessage> ReadAllMessages(MbArea* area, std::string& error)
{
    std::vector<ReadMessage> out;
    for (uint32_t n = 1; n <= area->count; ++n) {
        MbMessage* msg = MbOpenMessage(area, kMsgRead, n);
        if (!msg) {
            error = "message " + std::to_string(n) + " does not open (error "
                + std::to_string(MbLastError) + ")";
            return out;
        }
        ReadMessage m;
        uint32_t textLen = MbTextLength(msg);
        uint32_t ctrlLen = MbControlLength(msg);
        std::vector<char> text(size_t(textLen) + 1), ctrl(size_t(ctrlLen) + 1);
        uint32_t got = MbReadMessage(msg, &m.header, 0, textLen, text.data(), ctrlLen, ctrl.data());
        if (got == 0xFFFFFFFFu) {
            error = "message " + std::to_string(n) + " does not read (error "
                + std::to_string(MbLastError) + ")";
            MbCloseMessage(msg);
            return out;
        }
        m.text.assign(text.data(), std::min<size_t>(got, textLen));
        ctrl[ctrlLen] = '\0';
        m.ctrl = ctrl.data();
        m.id = MbNumberToId(area, n);
        MbCloseMessage(msg);
        out.push_back(std::move(m));
    }
    return out;
}

uint32_t WriteNewMessage(MbArea* area, const MbHeader& header, const std::string& text,
                         const std::string& ctrl)
{
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
    if (!msg)
        return 0;
    int16_t r = MbWriteMessage(msg, 0, &header, text.c_str(), uint32_t(text.size()),
                               uint32_t(text.size()), uint32_t(ctrl.size() + (ctrl.empty() ? 0 : 1)),
                               ctrl.empty() ? nullptr : ctrl.c_str());
    MbCloseMessage(msg);
    return r == 0 ? area->count : 0;
}

}  // namespace interop
