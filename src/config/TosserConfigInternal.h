// What the tosser configuration readers and the area descriptions reader share: reading a text
// file as lines in the Windows code page. Not for use outside src/config/.
#pragma once

#include <string>
#include <vector>

namespace tosserconfig {

struct TTextLine {
    std::string text;  ///< in the Windows code page (CP1251), without its line end
    int number = 0;    ///< 1-based
    bool cut = false;  ///< the line was longer than the limit and lost its rest
};

/// Reads a text file as lines. LF and CR LF end a line, a ^Z ends the file (as DOS editors wrote
/// it). A line longer than `maxLength` bytes keeps its first `maxLength` bytes and is marked cut;
/// the next line is read as usual. The text is converted to the Windows code page: from UTF-8 when
/// the whole file is well-formed UTF-8 with at least one non-ASCII character, else from the DOS
/// code page. False when the file cannot be opened or read.
bool ReadTextLines(const std::string& path, size_t maxLength, std::vector<TTextLine>& lines);

/// True when `text` is well-formed UTF-8 holding at least one multi-byte sequence.
bool LooksLikeUtf8(const std::string& text);

/// ASCII upper case.
std::string UpperAscii(std::string text);
bool EqualsNoCase(const std::string& a, const char* b);

}  // namespace tosserconfig
