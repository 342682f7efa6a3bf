// The texts of the message list's cells that are computed rather than copied from the header:
// the size of a message and its two date stamps.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/MsgBase.h"

/// "Размер": a body of `bodyLength` bytes as "%-.2f k" of kilobytes above 1023 bytes, else "%d";
/// "0" for a message that cannot be read.
std::string SizeCellText(uint64_t bodyLength, bool readable);
/// "Написано", "Получено": "DD.MM.YYYY hh:mm:ss" from the packed DOS stamp; "" for a stamp
/// without a date.
std::string StampCellText(const DosStamp& stamp);
