// Last-read marks by message id.

#include "model/LastReadMark.h"

#include "model/EchoArea.h"
#include "msgbase/MsgBase.h"

uint32_t LastReadPosition(const TEchoArea& area, std::string_view userName)
{
    const uint32_t count = area.MessageCount();
    if (count == 0)
        return 0;
    const uint32_t id = uint32_t(area.LastRead(userName));
    if (id == 0)
        return 0;
    const uint32_t number = MbIdToNumber(area.Base(), id, kIdPreceding);
    if (number == 0)
        return 0;
    return number > count ? count - 1 : number - 1;
}

bool StoreLastReadPosition(TEchoArea& area, std::string_view userName, uint32_t position)
{
    if (position >= area.MessageCount())
        return false;
    const uint32_t id = MbNumberToId(area.Base(), position + 1);
    if (id == 0 || id == 0xFFFFFFFFu)
        return false;
    return area.SetLastRead(userName, int32_t(id));
}
