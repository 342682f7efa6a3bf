// The 26 single-byte code pages of the program, by number, and the conversion of their bytes to and
// from Unicode.
//
// A code page number is the value of the viewer's `charset` setting and the index of its command in
// the code-page menu. Bytes 0x00-0x7F are ASCII in every code page; each code page has a table of
// 128 characters for the bytes 0x80-0xFF, with U+FFFD for a byte it leaves undefined. 25 (CP866)
// is the code page of stored messages, 14 (CP1251) the one the windows show when `UseDos` is off.
//
// Frozen: the numbers are stored in lorvanta.ini ([Common] Charset) and the command ids are stored
// with key bindings, so neither may change.
//
// A number outside 0..25 (a hand-edited settings file) stands for the default, 25, in every
// function of this layer, so no call can read outside the tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace charset {

inline constexpr int kCodePageCount = 26;
inline constexpr int kCp1251 = 14;  ///< the Windows code page of a Russian system
inline constexpr int kKoi8R = 22;
inline constexpr int kCp895 = 23;
inline constexpr int kCp866 = 25;   ///< the DOS code page of a Russian system, of stored messages
inline constexpr int kDefaultCodePage = kCp866;

/// True for 0..25.
bool IsValidCodePage(int codePage);
/// `codePage` when it is valid, else the default (25).
int NormalizeCodePage(int codePage);

/// The code page's name as the code-page menu shows it: "ISO-8859-1" … "KOI8-R", "CP895", "CP852",
/// "CP866".
const char* CodePageName(int codePage);
/// The number of the code page with this name, ignoring ASCII case ("cp866", "koi8-r"); nullopt
/// for an unknown name.
std::optional<int> FindCodePage(std::string_view name);

/// The menu command id of a code page: 32850 … 32869 for 0 … 19, then 32872, 32873, 32878, 32875,
/// 32876, 32877 for 20 … 25.
unsigned CodePageCommand(int codePage);
/// The code page of a menu command id, or -1 when the id is not one of them.
int CodePageOfCommand(unsigned commandId);

/// The character of a byte: itself below 0x80, else the code page's table entry (U+FFFD for an
/// undefined byte).
char32_t ByteToUnicode(unsigned char byte, int codePage);
/// The byte of a character in a code page: itself below 0x80, else the lowest byte whose table
/// entry it is; nullopt when the code page lacks the character. U+FFFD has no byte.
std::optional<unsigned char> UnicodeToByte(char32_t ch, int codePage);

/// Bytes of a code page as Unicode; an undefined byte becomes U+FFFD.
std::u32string ToUnicode(std::string_view bytes, int codePage);
/// Unicode as bytes of a code page; a character the code page lacks becomes '?'.
std::string FromUnicode(std::u32string_view text, int codePage);

/// Bytes of a code page as UTF-8; an undefined byte becomes U+FFFD.
std::string ToUtf8(std::string_view bytes, int codePage);
/// UTF-8 as bytes of a code page. A character the code page lacks becomes '?', and so does each
/// byte of malformed UTF-8 (a truncated or overlong sequence, a surrogate, a value above U+10FFFF).
std::string FromUtf8(std::string_view utf8, int codePage);

}  // namespace charset
