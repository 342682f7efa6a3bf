// Recoding text between code pages, the two system conversions between the DOS (CP866) and the
// Windows (CP1251) code page, the viewer's display text, the recoding of an editor's text, and the
// replacement of the Cyrillic capital EN before a text is stored.
//
// Message headers and bodies stay in memory as stored (CP866); these functions convert at the
// edges. None of them fails: a character without a counterpart becomes '?'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace charset {

/// Byte-by-byte conversion: a byte below 0x80 is kept; any other byte's character u is looked up
/// in the target's table and becomes the lowest byte with that character, or '?' when the target
/// has none. An undefined source byte (U+FFFD) so becomes the target's first undefined byte, or '?'
/// when every byte of the target is defined. Equal code pages change nothing, undefined bytes
/// included.
std::string Recode(std::string_view text, int from, int to);

/// Conversion for display, DOS to Windows code page: `Recode` from 25 to 14.
std::string OemToChar(std::string_view text);
/// Conversion for storage, Windows to DOS code page: `Recode` from 14 to 25.
std::string CharToOem(std::string_view text);

/// What the viewer shows of one message: its parts as the message model builds them, all in the
/// code page the user reads the message in, and which of the optional parts to include.
struct TViewerSource {
    std::string_view kludges;  ///< the kludge lines for display (^A, name, ": ", value, CR each)
    std::string_view body;
    std::string_view tail;     ///< the hidden lines: trailing SEEN-BY and ^A lines
    bool showKludges = false;
    bool showHidden = false;
};

/// The viewer's text: the kludge lines when asked, the body, then the tail when asked, each part
/// converted from `charset` to the display code page. With `useDos` the display code page is 25
/// (charset 25 keeps the bytes, any other is recoded to 25); without, it is 14 (charset 25 goes
/// through `OemToChar`, 14 keeps the bytes, any other is recoded to 14).
std::string ViewerText(const TViewerSource& message, int charset, bool useDos);

/// The viewer's text in the set it is shown in.
struct TViewerDisplay {
    std::string text;
    int set = 14;  ///< 14 or 25 (the display code page), or kUtf8 (Charsets.h)
};

/// The viewer's text for a message read in `set` (a code page or kUtf8): with `lossless` off and
/// a code page, ViewerText in the display code page. Otherwise the display code page when it
/// holds every character of the shown parts, and UTF-8 when it does not (always for a UTF-8
/// message), so that no character of the message is shown as '?' for want of a byte.
TViewerDisplay ViewerDisplay(const TViewerSource& message, int set, bool useDos, bool lossless);

/// An editor's lines recoded from code page `from` into the display code page (25 with `useDos`,
/// else 14; no change when `from` already is that one). The result is the editor's new text: the
/// lines joined with CR LF, ready to replace the buffer's text.
std::string RecodeEditorText(const std::vector<std::string>& lines, int from, bool useDos);

/// Before a text is stored, every Cyrillic capital EN becomes the Latin capital H (0x48), because
/// its CP866 byte 0x8D is also FidoNet's soft line break: the byte 0x8D when the text is CP866
/// (`useDos`), the byte 0xCD when it is CP1251. Nothing else changes.
std::string ReplaceCyrillicEn(std::string text, bool useDos);

}  // namespace charset
