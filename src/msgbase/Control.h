// Control information, kludge lines and date stamps: the control string (fields each opened by ^A,
// NUL-free in a std::string here) and its conversions to and from kludge lines, field look-up,
// INTL/FMPT/TOPT addressing, address text, and the DosStamp / broken-down time / FTS-0001 date text
// conversions that all three base formats share.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "msgbase/MsgBase.h"

/// Kludge lines at the front of a stored text -> control string. Every line that starts with ^A or
/// "AREA:" becomes one field (^A + its bytes up to the first NUL, CR or LF; the byte 0x8D is the
/// CP866 capital EN, not a line end). A kludge line's own line end (CR, LF or CR LF) is skipped, and
/// so are empty lines before the first kludge line and between kludge lines; an empty line after
/// the last one, or at the start of a text without kludges, belongs to the text. `textStart`
/// receives the number of bytes walked, where the text proper begins.
std::string KludgesToControl(std::string_view text, size_t& textStart);

/// Control string -> kludge lines: every field as ^A (not for "AREA:" fields) + field + "\r".
/// Stops at the end or at a ^A followed by the end.
std::string ControlToKludges(std::string_view ctrl);

/// The field `name` (found only right after a ^A) with its value: from the name to the next CR,
/// ^A or the end, whichever comes first. For example "MSGID: 2:5020/1 12345678".
std::optional<std::string> FindControlField(std::string_view ctrl, std::string_view name);

/// Takes addresses from the INTL, FMPT and TOPT fields of `ctrl` into the header. INTL replaces
/// both addresses (bringing the zones) only when its nets and nodes agree with the header's.
void AddressesFromControl(std::string_view ctrl, MbHeader& header);

/// Parses "zone:net/node.point" into `addr`; parts the text lacks keep their values.
void ParseAddress(const char* text, TFidoAddr& addr);
/// "%u:%u/%u.%u" (the point always written).
std::string FormatAddress(const TFidoAddr& addr);

/// The three-letter English month abbreviation of month 1..12 (January for anything else).
const char* MonthAbbreviation(int month);

/// The present moment in local time, packed.
DosStamp DosStampNow();
/// Broken-down time -> stamp (year field = (tm_year + 48) mod 128).
DosStamp DosStampFromTm(const std::tm& tm);
/// Stamp -> broken-down time; both words 0 give 1 January 1970. tm_isdst is the daylight-saving
/// flag in force when first asked (worked out once).
std::tm TmFromDosStamp(DosStamp stamp);
/// "%02d %s %02d  %02d:%02d:%02d" for a stamp with a year after 1980, else "".
std::string DosStampToText(DosStamp stamp);
/// The same text into a 20-byte date field, NUL-filled (all NULs for "").
void DosStampToField(DosStamp stamp, char field[20]);

/// FTS-0001 date text <-> stamp, in place. A non-empty text is parsed (four forms, 50-year window)
/// into the stamp, 1 January 1980 when it cannot be; an empty text is written from the stamp, or
/// from the present moment when the stamp has no year (the stamp then becomes 1 January 1980).
/// `text` is a 20-byte field.
void DateTextToStamp(char text[20], DosStamp& stamp);
/// The same with the present moment given (local broken-down time): the year window and the text
/// written for a stamp without a date are taken from `now`.
void DateTextToStampAt(char text[20], DosStamp& stamp, const std::tm& now);

/// Copies `src` into a fixed field of `size` bytes, NUL-padded and ended at its last byte.
void CopyField(char* dst, size_t size, std::string_view src);
