// Helpers that the nodelist sources share and nobody else sees: the line reader over raw
// nodelists, field splitting, number and address reading, and printf-style formatting of texts
// that come from the strings file.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/MsgBase.h"

namespace nodelist::internal {

/// Bytes of one line that are parsed; the rest of a longer line is skipped.
constexpr size_t kMaxLineBytes = 1021;

/// Reads a nodelist as text: lines end in LF or CR LF, a ^Z (0x1A) ends the text, and each line is
/// cut to kMaxLineBytes. Tracks the byte offset of every line start and, optionally, the CRC-32
/// (start 0, no final inversion) of every byte of the file, the part after a ^Z included.
class TLineReader {
public:
    /// `fd` stays owned by the caller.
    TLineReader(int fd, uint64_t startOffset, bool withCrc);

    /// The next line (without its line end) and the offset where it starts. False at the end of
    /// the text or on a read error (then `Failed()`).
    bool Next(std::string_view& line, uint64_t& lineStart);
    bool Failed() const { return m_failed; }
    /// Offset of the first byte not yet taken as part of a line.
    uint64_t Position() const { return m_bufStart + m_begin; }
    /// Reads whatever is left of the file into the CRC and returns it; 0 and `Failed()` on error.
    uint32_t FinishCrc();

private:
    bool Fill();

    int m_fd;
    bool m_withCrc;
    bool m_failed = false;
    bool m_atEof = false;
    bool m_textEnded = false;
    bool m_ctrlZ = false;  ///< the buffer holds a ^Z, at m_stop
    uint32_t m_crc = 0;
    uint64_t m_bufStart;
    size_t m_begin = 0;
    size_t m_end = 0;
    size_t m_stop = 0;  ///< end of the text in the buffer: m_end, or the ^Z
    std::vector<char> m_buf;
    std::string m_line;
};

/// The CRC-32 of Crc32Update (reflected 0xEDB88320, no final inversion), eight bytes a step: the
/// compile runs it over every byte of lists of several megabytes.
uint32_t CrcUpdate(uint32_t crc, const void* data, size_t len);

/// Splits at commas into at most `max` fields; the last one keeps the rest of the line, commas
/// included. Returns the number of fields (at least 1).
size_t SplitFields(std::string_view line, std::string_view* fields, size_t max);

/// The leading decimal integer in the way of atoi (blanks, sign, digits; nothing gives 0),
/// wrapped to 16 bits.
uint16_t ParseNumber16(std::string_view text);

/// "%hu:%hu/%hu.%hu": reads up to four numbers, stopping at the first that or whose separator is
/// missing; the parts not read are 0.
TFidoAddr ParseAddress4(std::string_view text);

/// One argument of FormatText: a number or a text.
struct TFormatArg {
    template <std::integral N>
    TFormatArg(N n) : isText(false), number(static_cast<unsigned long long>(n)) {}
    TFormatArg(std::string_view t) : isText(true), text(t) {}
    TFormatArg(const std::string& t) : isText(true), text(t) {}
    TFormatArg(const char* t) : isText(true), text(t) {}
    bool isText;
    unsigned long long number = 0;
    std::string_view text;
};

/// printf-style formatting of a text from the strings file, safe whatever the text holds: every
/// conversion takes the next argument in its own form (a text given to %d prints as text, a number
/// given to %s as decimal digits), %n and unknown conversions are copied literally, so are
/// conversions without an argument left, and widths and precisions are capped.
std::string FormatText(std::string_view format, const std::vector<TFormatArg>& args);

}  // namespace nodelist::internal
