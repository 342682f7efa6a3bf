// Size and date cells of the message list.

#include "app/MsgListCells.h"

#include <cstdio>

std::string SizeCellText(uint64_t bodyLength, bool readable)
{
    if (!readable)
        return "0";
    char text[64];
    if (bodyLength > 1023)
        std::snprintf(text, sizeof text, "%-.2f k", double(bodyLength) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%d", int(bodyLength));
    return text;
}

std::string StampCellText(const DosStamp& stamp)
{
    // No date at all (a message not yet processed by a tosser): nothing to show.
    if (stamp.date == 0)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%2.2d.%2.2d.%4.4d %2.2d:%2.2d:%2.2d", stamp.Day(), stamp.Month(),
                  stamp.YearField() + 1980, stamp.Hours(), stamp.Minutes(), stamp.SecondsField() * 2);
    return text;
}
