// UTF-8 as message text: decoding and encoding one character, the character boundaries of a byte
// string, and how many character cells a character takes in a fixed-pitch view.
//
// Message text comes from other people's programs, so malformed UTF-8 is ordinary input here: a
// byte that does not start a well-formed sequence is a character of its own (shown as U+FFFD),
// never a reason to stop, and nothing here reads past the end of the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace charset {

/// Appends the UTF-8 form of `ch` (a value up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t ch);

/// Decodes one well-formed UTF-8 sequence at `pos` and advances `pos` past it. A malformed
/// sequence (a stray continuation byte, a truncated, overlong or surrogate sequence, a value
/// above U+10FFFF) gives nullopt and leaves `pos` where it was.
std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& pos);

/// The character at `pos` and the bytes it takes: a well-formed sequence, or U+FFFD for one
/// malformed byte. `pos` must be inside `s`.
char32_t Utf8CharAt(std::string_view s, size_t pos, size_t* length);

/// True when the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

/// True for a character drawn over the one before it: combining marks (accents, the Cyrillic
/// titlo, Hebrew and Arabic points, Thai vowel marks), variation selectors and the zero-width
/// joiner. They take no cell of their own.
bool IsCombiningChar(char32_t ch);
/// True for the wide (two-cell) characters of East Asian scripts: Hangul Jamo and syllables,
/// CJK ideographs, kana, the full-width forms and the wide emoji.
bool IsWideChar(char32_t ch);
/// Cells of a character that starts a cell: 2 for a wide one, else 1.
inline int CharCells(char32_t ch) { return IsWideChar(ch) ? 2 : 1; }

/// The length of the longest start of `s` that has at most `maxBytes` bytes and does not end
/// inside a well-formed character. Malformed bytes count as characters of one byte.
size_t Utf8PrefixLength(std::string_view s, size_t maxBytes);

}  // namespace charset
