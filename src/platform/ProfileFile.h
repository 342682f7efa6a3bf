// Profile (INI) files such as lorvanta.ini: sections of "key=value" lines, read and changed with
// the rules of the Windows private profile functions, so that a settings file written there reads
// the same here. The document is held in memory; changes reach the disk only through Save, which
// replaces the file atomically. Values are bytes: no encoding conversion happens in this layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// One profile file. Reading rules:
///  - section and key names are compared ignoring ASCII case; the first section of a name and,
///    inside it, the first key of a name count;
///  - a value is the text after the first "=", with surrounding blanks removed and then one pair
///    of surrounding double quotes removed;
///  - lines before the first section, lines without "=" and lines whose first non-blank
///    character is ";" are not keys (they are kept as they are).
/// Writing a key replaces its value in place, or adds the key after the last non-blank line of its
/// section, or adds the section at the end of the file. Every other line, comment and the order of
/// lines are kept; the file's line ends (CR LF or LF) are kept as well.
class ProfileFile {
public:
    enum class LoadStatus {
        Read,        ///< the file was read
        Missing,     ///< no such file: the document is empty (a later Save creates it)
        Unreadable,  ///< the file exists but could not be read: the document is empty
    };

    ProfileFile() = default;
    explicit ProfileFile(std::string path) : m_path(std::move(path)) {}

    /// Reads the file at Path(), replacing the document.
    LoadStatus Load();
    /// Replaces the document by `text` (the bytes of a profile file). Used by Load.
    void Parse(std::string_view text);
    /// The document as the bytes of a file.
    std::string Text() const;
    /// Writes the document to Path() atomically (temporary file, then rename). On failure the file
    /// on disk is left as it was and false is returned.
    bool Save() const;

    const std::string& Path() const { return m_path; }

    /// True when the section holds the key.
    bool HasKey(std::string_view section, std::string_view key) const;
    /// The key's value, or `def` when the section or the key is missing. No length limit.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    /// The key's value read like strtol in base 10 (sign allowed, text after the digits ignored,
    /// no digits = 0) and taken modulo 2^32 as a signed number, so "4294967295" reads as -1.
    /// A missing key gives `def`.
    int ReadInt(std::string_view section, std::string_view key, int def) const;
    /// The names of the keys of a section in file order (each name once, first spelling).
    std::vector<std::string> Keys(std::string_view section) const;
    /// The names of the sections in file order (each name once, first spelling).
    std::vector<std::string> Sections() const;

    /// Sets the key's value. A line break in `value` cannot be stored in this format: the value is
    /// cut before the first CR or LF. A value with blanks at either end, or one that is itself
    /// enclosed in double quotes, is written inside double quotes so that it reads back unchanged.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    /// Writes "%d".
    void WriteInt(std::string_view section, std::string_view key, int value);

private:
    // Index of the header line of the first section named `section`, or npos.
    size_t FindSection(std::string_view section) const;
    // Index of the line after the last line of the section whose header is at `header`.
    size_t SectionEnd(size_t header) const;
    // Index of the line of `key` in the section at `header`, or npos.
    size_t FindKey(size_t header, std::string_view key) const;

    std::string m_path;
    std::vector<std::string> m_lines;  // without their line ends
    bool m_crlf = false;               // the document's line ends are CR LF
};

}  // namespace platform
