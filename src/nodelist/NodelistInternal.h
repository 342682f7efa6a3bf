// Helpers that the nodelist sources share and nobody else sees: the line reader over raw
// nodelists, field splitting, number and address reading, and printf-style formatting of texts
// that come from the strings file.
#pragma once

#include "config/TextFormat.h"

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
    bool Next(std::string_view& line, uint64_t& lineStart) { return Read(line, lineStart, nullptr, 0, nullptr); }
    /// Next, also giving the positions in `line` of its first commas, at most `max` of them;
    /// `found` is how many there are. One scan finds them together with the line's end.
    bool NextWithCommas(std::string_view& line, uint64_t& lineStart, size_t* commas, size_t max, size_t& found)
    {
        return Read(line, lineStart, commas, max, &found);
    }
    bool Failed() const { return m_failed; }
    /// Offset of the first byte not yet taken as part of a line.
    uint64_t Position() const { return m_bufStart + m_begin; }
    /// Reads whatever is left of the file into the CRC and returns it; 0 and `Failed()` on error.
    uint32_t FinishCrc();

private:
    bool Fill();
    bool Read(std::string_view& line, uint64_t& lineStart, size_t* commas, size_t max, size_t* found);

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

/// The CRC-32 of Crc32Update (reflected 0xEDB88320, no final inversion): the compile runs it over
/// every byte of lists of several megabytes, so it takes 64 bytes a step by carry-less
/// multiplication where the processor has it, and eight bytes a step by tables elsewhere.
uint32_t CrcUpdate(uint32_t crc, const void* data, size_t len);

/// Positions of the first commas of `text`, at most `max` of them, in order. Returns how many.
size_t FindCommas(std::string_view text, size_t* at, size_t max);

/// Splits at commas into at most `max` fields; the last one keeps the rest of the line, commas
/// included. Returns the number of fields (at least 1).
size_t SplitFields(std::string_view line, std::string_view* fields, size_t max);

/// The leading decimal integer in the way of atoi (blanks, sign, digits; nothing gives 0),
/// wrapped to 16 bits.
uint16_t ParseNumber16(std::string_view text);

/// "%hu:%hu/%hu.%hu": reads up to four numbers, stopping at the first that or whose separator is
/// missing; the parts not read are 0. Boss lines and address searches are read this way; the
/// message bases' ParseAddress differs on purpose (it keeps the parts a text lacks and looks for
/// each separator anywhere in the rest, so "2/5030" would give net 2, node 5030 there).
TFidoAddr ParseAddress4(std::string_view text);

/// The percentage that a growing position is of `total`, worked out only when the position reaches
/// the next whole percent, so a progress report per line or record costs no division.
class TPercentSteps {
public:
    explicit TPercentSteps(uint64_t total) : m_total(total) {}
    /// True on the first call and whenever `pos` (never smaller than the one before) stands for
    /// another percentage than the last reported; Percent() is then pos * 100 / total, or 0 when
    /// `total` is 0.
    bool Reached(uint64_t pos)
    {
        if (pos < m_next)
            return false;
        const uint64_t percent = m_total ? pos * 100 / m_total : 0;
        // The first position that gives percent + 1.
        m_next = m_total ? ((percent + 1) * m_total + 99) / 100 : UINT64_MAX;
        if (int(percent) == m_shown)
            return false;
        m_shown = int(percent);
        return true;
    }
    int Percent() const { return m_shown; }

private:
    uint64_t m_total;
    uint64_t m_next = 0;
    int m_shown = -1;
};

// The safe printf of the strings file's texts lives in config (TextFormat.h).
using ::FormatText;
using ::TFormatArg;

}  // namespace nodelist::internal
