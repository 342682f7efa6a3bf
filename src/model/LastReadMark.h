// The user's last-read mark of an area as the tosser's last-read file keeps it. Tossers and the
// other readers sharing the file keep a message's number or unique id there (the Squish UMSGID,
// the JAM message number, the *.msg file number), never a position in a list, so the mark is
// stored as the id of the message and found again by id: after the tosser purged old messages
// the mark still names the same message, or the nearest one before it.
#pragma once

#include <cstdint>
#include <string_view>

class TEchoArea;

/// The 0-based position (message number - 1) that the stored mark of `userName` names in
/// `area`: the message with the stored id, else the nearest one before it; 0 when nothing is
/// stored, the stored id lies before every message, or the area is empty; the last position
/// when it lies beyond the last message.
uint32_t LastReadPosition(const TEchoArea& area, std::string_view userName);

/// Stores the id of message `position` + 1 as the mark of `userName`. False when the position is
/// not a message of the area, its id cannot be had, or the last-read file could not be written
/// (the file is then left as the area's store leaves it).
bool StoreLastReadPosition(TEchoArea& area, std::string_view userName, uint32_t position);
