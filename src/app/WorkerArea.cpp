#include "app/WorkerArea.h"

#include "model/EchoArea.h"
#include "msgbase/MsgBase.h"

std::unique_ptr<TEchoArea> OpenWorkerArea(const TEchoArea& a)
{
    std::unique_ptr<TEchoArea> out;
    const uint16_t flags = a.OpenFlags();
    if (flags & kMbOpenSquish)
        out = std::make_unique<TSqEchoArea>(a.Tag(), a.BasePath(), flags, kMbModeOpen, a.AddrZoneNet(),
                                            a.AddrNodePoint(), a.Description(), a.Group(), a.TypeCode());
    else if (flags & kMbOpenJam)
        out = std::make_unique<TJamEchoArea>(a.Tag(), a.BasePath(), flags, kMbModeOpen, a.AddrZoneNet(),
                                             a.AddrNodePoint(), a.Description(), a.Group(), a.TypeCode());
    else
        out = std::make_unique<TMsgEchoArea>(a.Tag(), a.BasePath(), flags, kMbModeOpen, a.AddrZoneNet(),
                                             a.AddrNodePoint(), a.Description(), a.Group(), a.TypeCode());
    if (!out->Base())
        out.reset();
    return out;
}
