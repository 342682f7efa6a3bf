// The fields of a message as the commands print them: the record of list, search and dump, and
// the text forms of dates and attributes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/Printer.h"
#include "msgbase/MsgBase.h"

class TEchoArea;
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
/// UTF-8, charset/Charsets.h: the message's own).
TRecord HeaderRecord(uint32_t number, uint32_t id, const MbHeader& header, int set);
/// The header record plus kludges, body and tail: the record of dump.
TRecord MessageRecord(uint32_t id, const TEchoMessage& message, int set);
/// `text` fit for one field of a tab-separated line: tabs and line breaks become blanks.
std::string Cell(std::string text);
// The same forms written straight into a buffer the caller reuses, each text converted from its
// set (CP866 through a table, in one pass) and escaped: what list and search write for every
// message of an area.
/// Appends the header's item of list and search: AppendHeaderJson for `json`, else AppendHeaderLine.
void AppendHeaderItem(std::string& out, bool json, uint32_t number, uint32_t id, const MbHeader& header, int set);
/// Appends one tab-separated line (without its end): number, id, from, to, subject (each a Cell),
/// orig, dest, written, arrived (StampText), the attribute names separated by blanks.
void AppendHeaderLine(std::string& out, uint32_t number, uint32_t id, const MbHeader& header, int set);
/// Appends HeaderRecord(number, id, header, set) as its one-line JSON text (as TRecord::dump gives it).
void AppendHeaderJson(std::string& out, uint32_t number, uint32_t id, const MbHeader& header, int set);
/// Appends MessageRecord(id, message, set) as its one-line JSON text: the record of dump --json.
void AppendMessageJson(std::string& out, uint32_t id, const TEchoMessage& message, int set);

/// The set the commands read a message in: the one its kludges name unless the settings say
/// otherwise (CharsetKludges), else CP866, the code page of stored messages.
int MessageSet(const TEchoMessage* message, bool byKludge);
/// The same for a message of a list: ListedSet (compose/MessageSearch.h).

}  // namespace cli
