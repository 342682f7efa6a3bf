// The fields of a message as the commands print them: the record of list, search and dump, and
// the text forms of dates and attributes.
#pragma once

#include <cstdint>
#include <string>

#include "cli/Printer.h"
#include "msgbase/MsgBase.h"

class TEchoMessage;

namespace cli {

/// "YYYY-MM-DDTHH:MM:SS" (local time, as stored), or null for a stamp without a date.
TRecord StampJson(DosStamp stamp);
/// "YYYY-MM-DD HH:MM:SS", or "-" for a stamp without a date.
std::string StampText(DosStamp stamp);
/// The names of the set attribute bits in display order.
TRecord AttributeNames(uint32_t attributes);

/// number, id, from, to, subject, orig, dest, written, arrived, attributes, attrNames, replyTo,
/// replies, charset: the keys of list and search. Texts are decoded from `set` (a code page or
/// UTF-8: the message's own, Charsets.h).
TRecord HeaderRecord(uint32_t number, uint32_t id, const MbHeader& header, int set);
/// The header record plus kludges, body and tail: the record of dump.
TRecord MessageRecord(uint32_t id, const TEchoMessage& message, int set);
/// `text` fit for one field of a tab-separated line: tabs and line breaks become blanks.
std::string Cell(std::string text);
/// One tab-separated line: number, id, from, to, subject, orig, dest, written, arrived, the
/// attribute names.
std::string HeaderLine(uint32_t number, uint32_t id, const MbHeader& header, int set);
/// The set the commands read a message in: the one its kludges name unless the settings say
/// otherwise (CharsetKludges), else CP866, the code page of stored messages.
int MessageSet(const TEchoMessage* message, bool byKludge);

}  // namespace cli
