// The character sets a message can be written in: the 26 single-byte code pages and UTF-8, how
// FidoNet kludges name them (CHRS, CHARSET, CODEPAGE), and the conversion of text between any two
// of them with the usual plain forms for typographic characters a single-byte set lacks.
//
// A set is an int: a code page number 0..25 (CodePages.h), or kUtf8. The code-page functions of
// this layer know nothing of kUtf8 (they read it as the default code page); the functions here
// take either.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace charset {

/// The set number of UTF-8, after the 26 code pages. Frozen: stored in lorvanta.ini
/// ([Common] Charset), like the code page numbers.
inline constexpr int kUtf8 = 26;
inline constexpr int kCharsetCount = 27;
/// The menu command of UTF-8 in the code-page menu. Frozen: key bindings store it.
inline constexpr unsigned kUtf8Command = 32879;

/// True for 0..26.
bool IsValidCharset(int set);
/// `set` when it is valid, else the default code page (25).
int NormalizeCharset(int set);
/// The menu's name: a code page's name, or "UTF-8".
const char* CharsetName(int set);
/// By menu name, ignoring ASCII case, '-' and '_' ("utf8", "koi8r", "cp866"); nullopt when unknown.
std::optional<int> FindCharset(std::string_view name);
/// The code-page menu command of a set, and back (-1 for another id).
unsigned CharsetCommand(int set);
int CharsetOfCommand(unsigned commandId);

/// The set a CHRS or CHARSET kludge's value names: its first word ("CP866 2", "UTF-8 4",
/// "LATIN-1 2", "KOI8-R", "IBMPC 2", "+7_FIDO 2", "ISO-8859-5", "Windows-1251"), ignoring case,
/// '-' and '_'. IBMPC and +7_FIDO are the DOS code page of the Russian-speaking networks (CP866).
/// nullopt for a name none of the sets is.
std::optional<int> FidoCharsetByName(std::string_view kludgeValue);
/// The set a CODEPAGE kludge's value names: a Windows or DOS code page number ("866", "1251",
/// "20866", "28591", "65001"). nullopt for another number.
std::optional<int> FidoCharsetByNumber(std::string_view kludgeValue);

/// The value of the CHRS kludge of a message written in `set`: "UTF-8 4", "LATIN-1 2",
/// "CP866 2", "KOI8-R 2" ... (the FidoNet level: 4 for UTF-8, 2 for an 8-bit set).
std::string ChrsKludgeValue(int set);

/// The plain form of a typographic character for a set without it: „ “ ” « » and the like give
/// '"', ‘ ’ '\'', the dashes '-', … "...", № "N", the no-break and other fixed spaces ' ', ©
/// "(c)", ™ "(TM)". Empty when the character has none.
std::string_view PlainForm(char32_t ch);

/// `text` of set `from` in set `to`. Equal code pages change nothing. Into UTF-8 every character
/// is kept and the result is always well-formed (an undefined byte, or each byte of malformed
/// UTF-8, becomes U+FFFD); into a code page a character it
/// lacks takes its plain form when it has one, else '?', and each such '?' is counted in
/// `unmapped` (when given).
std::string ConvertText(std::string_view text, int from, int to, size_t* unmapped = nullptr);

/// How many characters of `text` (set `from`) set `to` can hold neither as themselves nor in
/// their plain form: what ConvertText would count.
size_t UnmappableCount(std::string_view text, int from, int to);

}  // namespace charset
