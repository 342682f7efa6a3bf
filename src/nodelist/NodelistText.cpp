// Reading raw nodelist text and formatting the texts of the strings file.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nodelist/NodelistInternal.h"
#include "platform/File.h"

namespace nodelist::internal {

namespace {

constexpr size_t kBufferBytes = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

// kCrc[0] is the usual byte table; kCrc[k][b] is the CRC of byte b followed by k zero bytes, so
// eight table look-ups advance the CRC by eight bytes at once.
struct CrcTables {
    uint32_t t[8][256];
};

constexpr CrcTables MakeCrcTables()
{
    CrcTables c{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int k = 0; k < 8; ++k)
            v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
        c.t[0][i] = v;
    }
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            c.t[k][i] = (c.t[k - 1][i] >> 8) ^ c.t[0][c.t[k - 1][i] & 0xFF];
    return c;
}

constexpr CrcTables kCrc = MakeCrcTables();

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

uint32_t CrcUpdate(uint32_t crc, const void* data, size_t len)
{
    const auto* p = static_cast<const unsigned char*>(data);
    const auto& t = kCrc.t;
    for (; len >= 8; len -= 8, p += 8) {
        uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; len; --len, ++p)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

TLineReader::TLineReader(int fd, uint64_t startOffset, bool withCrc)
    : m_fd(fd), m_withCrc(withCrc), m_bufStart(startOffset), m_buf(kBufferBytes)
{
    m_line.reserve(kMaxLineBytes + 1);
}

bool TLineReader::Fill()
{
    if (m_atEof || m_failed)
        return false;
    m_bufStart += m_end;
    m_begin = m_end = m_stop = 0;
    ssize_t got = platform::ReadFile(m_fd, m_buf.data(), m_buf.size());
    if (got < 0) {
        m_failed = true;
        return false;
    }
    if (got == 0) {
        m_atEof = true;
        return false;
    }
    m_end = size_t(got);
    if (m_withCrc)
        m_crc = CrcUpdate(m_crc, m_buf.data(), m_end);
    const void* z = std::memchr(m_buf.data(), kCtrlZ, m_end);
    m_ctrlZ = z != nullptr;
    m_stop = z ? size_t(static_cast<const char*>(z) - m_buf.data()) : m_end;
    return true;
}

bool TLineReader::Next(std::string_view& line, uint64_t& lineStart)
{
    if (m_textEnded)
        return false;
    if (m_begin == m_stop && (m_ctrlZ || !Fill() || (m_begin == m_stop && m_ctrlZ))) {
        m_textEnded = m_ctrlZ;
        return false;
    }
    lineStart = Position();
    m_line.clear();
    size_t total = 0;      // bytes of the whole line, however much of it is kept
    char last = '\0';      // its last byte, to drop the CR of a CR LF end
    bool carried = false;  // the line spans buffers and is collected in m_line
    while (true) {
        const char* p = m_buf.data() + m_begin;
        size_t avail = m_stop - m_begin;
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', avail));
        size_t segment = nl ? size_t(nl - p) : avail;
        bool atCtrlZ = !nl && m_ctrlZ;  // the text ends with this line
        if (segment) {
            total += segment;
            last = p[segment - 1];
        }
        bool ends = nl || atCtrlZ;
        m_textEnded = atCtrlZ;
        if (ends && !carried) {
            line = std::string_view(p, std::min(segment, kMaxLineBytes));
            m_begin += nl ? segment + 1 : segment;
            break;
        }
        if (m_line.size() < kMaxLineBytes)
            m_line.append(p, std::min(segment, kMaxLineBytes - m_line.size()));
        carried = true;
        m_begin += nl ? segment + 1 : segment;
        if (ends) {
            line = m_line;
            break;
        }
        if (!Fill()) {
            if (m_failed)
                return false;
            line = m_line;
            break;
        }
    }
    if (total <= kMaxLineBytes && last == '\r')
        line.remove_suffix(1);
    return true;
}

uint32_t TLineReader::FinishCrc()
{
    while (Fill()) {
    }
    return m_failed ? 0 : m_crc;
}

size_t SplitFields(std::string_view line, std::string_view* fields, size_t max)
{
    size_t n = 0;
    while (n + 1 < max) {
        size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            break;
        fields[n++] = line.substr(0, comma);
        line.remove_prefix(comma + 1);
    }
    fields[n++] = line;
    return n;
}

namespace {

// Reads "[blanks][sign]digits" from `text` at `pos` the way strtoul does; false when no digit.
bool ReadUnsigned(std::string_view text, size_t& pos, unsigned long long& value)
{
    size_t i = pos;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    unsigned long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + unsigned(text[i] - '0');  // wraps like the 16-bit store below
    value = negative ? 0 - v : v;
    pos = i;
    return true;
}

}  // namespace

uint16_t ParseNumber16(std::string_view text)
{
    size_t pos = 0;
    unsigned long long v = 0;
    ReadUnsigned(text, pos, v);
    return static_cast<uint16_t>(v);
}

TFidoAddr ParseAddress4(std::string_view text)
{
    TFidoAddr a;
    uint16_t* parts[4] = {&a.zone, &a.net, &a.node, &a.point};
    const char separators[3] = {':', '/', '.'};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned long long v = 0;
        if (!ReadUnsigned(text, pos, v))
            break;
        *parts[i] = static_cast<uint16_t>(v);
        if (i == 3 || pos >= text.size() || text[pos] != separators[i])
            break;
        ++pos;
    }
    return a;
}

std::string FormatText(std::string_view format, const std::vector<TFormatArg>& args)
{
    constexpr int kMaxWidth = 256;
    std::string out;
    size_t next = 0;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        size_t start = i++;
        std::string flags;
        while (i < format.size() && std::strchr("-+ #0", format[i]) && format[i] != '\0')
            flags += format[i++];
        int width = -1, precision = -1;
        auto readInt = [&](int& v) {
            v = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                v = std::min(v * 10 + (format[i] - '0'), kMaxWidth);
                ++i;
            }
        };
        if (i < format.size() && format[i] >= '0' && format[i] <= '9')
            readInt(width);
        if (i < format.size() && format[i] == '.') {
            ++i;
            readInt(precision);
        }
        while (i < format.size() && std::strchr("hlLqjzt", format[i]) && format[i] != '\0')
            ++i;
        char conv = i < format.size() ? format[i] : '\0';
        bool known = conv != '\0' && std::strchr("diouxXcs", conv);
        if (!known || next >= args.size()) {
            // Copied as written, so a wrong text shows itself instead of reading a missing argument.
            size_t end = conv != '\0' ? i + 1 : i;
            out.append(format.substr(start, end - start));
            i = end;
            continue;
        }
        ++i;
        const TFormatArg& arg = args[next++];
        std::string spec(1, '%');
        spec += flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0) {
            spec += '.';
            spec += std::to_string(precision);
        }
        char buf[2 * kMaxWidth + 32];
        if (conv == 's' || arg.isText) {
            std::string text = arg.isText ? std::string(arg.text) : std::to_string(arg.number);
            // The width pads; the precision cuts. Done here so a text of any length is safe.
            if (precision >= 0 && text.size() > size_t(precision))
                text.resize(size_t(precision));
            size_t pad = width > 0 && size_t(width) > text.size() ? size_t(width) - text.size() : 0;
            bool left = flags.find('-') != std::string::npos;
            if (!left)
                out.append(pad, ' ');
            out += text;
            if (left)
                out.append(pad, ' ');
        } else if (conv == 'c') {
            std::snprintf(buf, sizeof buf, (spec + "c").c_str(), int(static_cast<unsigned char>(arg.number)));
            out += buf;
        } else if (conv == 'd' || conv == 'i') {
            std::snprintf(buf, sizeof buf, (spec + "lld").c_str(), static_cast<long long>(arg.number));
            out += buf;
        } else {
            std::snprintf(buf, sizeof buf, (spec + "ll" + conv).c_str(), arg.number);
            out += buf;
        }
    }
    return out;
}

}  // namespace nodelist::internal
