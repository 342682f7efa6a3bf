// The message strings file lorvanta.str: the texts of the program's message boxes, window titles
// and some template results, looked up by key. The program carries no text of its own for them: a
// key the file does not supply gives an empty text. Texts are CP1251 bytes; a file that starts with
// a UTF-8 byte-order mark is read as UTF-8 and converted once, at load.
//
// File format, one entry a line:
//   KEY=value
// Leading blanks (space, tab, CR, LF) of a line are skipped; empty lines and lines that then begin
// with ";" are comments. The key must be one of kMessageKeys exactly (case matters) and the "="
// must follow it directly. In the value, \n \r \t \\ stand for LF, CR, TAB and a backslash; a
// backslash before any other character is dropped with that character, and one at the end of the
// line is dropped. A later line with the same key replaces the earlier value. A line longer than
// kMaxStringsLine bytes is cut there; the rest of that line is ignored.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

/// The keys the program shows texts by.
extern const std::array<std::string_view, 59> kMessageKeys;

/// Longest line of the strings file kept, in bytes (without its line end).
constexpr size_t kMaxStringsLine = 1023;

class TMessageStrings {
public:
    enum class LoadStatus {
        Read,        ///< the file was read
        Missing,     ///< no file: every text is empty
        Unreadable,  ///< the file exists but could not be read: every text is empty
    };

    /// Replaces every text by those of the file at `path`.
    LoadStatus Load(const std::string& path);
    /// Replaces every text by those of `fileBytes` (the contents of a strings file).
    void Parse(std::string_view fileBytes);

    /// The text of `key`; empty when the file did not supply it or the key is unknown.
    const std::string& Text(std::string_view key) const;
    /// True for the keys of kMessageKeys.
    static bool IsKnownKey(std::string_view key);

private:
    std::map<std::string, std::string, std::less<>> m_texts;
};
