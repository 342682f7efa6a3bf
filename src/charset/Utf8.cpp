// UTF-8 sequences, character classes for cell layout, and cutting at a character boundary.

#include "charset/Utf8.h"

#include <algorithm>
#include <iterator>

namespace charset {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Sorted, disjoint. The marks of the scripts FidoNet mail is written in; a mark missing here is
// still shown, only in a cell of its own.
constexpr Range kCombining[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200D, 0x200D},
    {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xE0100, 0xE01EF},
};

constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <size_t N>
bool InRanges(const Range (&ranges)[N], char32_t ch)
{
    auto it = std::upper_bound(std::begin(ranges), std::end(ranges), ch,
                               [](char32_t c, const Range& r) { return c < r.first; });
    return it != std::begin(ranges) && ch <= std::prev(it)->last;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& pos)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos);
    size_t len;
    char32_t ch;
    char32_t min;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, ch = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, ch = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, ch = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (s.size() - pos < len)
        return std::nullopt;
    for (size_t i = 1; i < len; ++i) {
        unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80)
            return std::nullopt;
        ch = (ch << 6) | (c & 0x3F);
    }
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return std::nullopt;
    pos += len;
    return ch;
}

char32_t Utf8CharAt(std::string_view s, size_t pos, size_t* length)
{
    size_t next = pos;
    const std::optional<char32_t> ch = DecodeUtf8(s, next);
    if (length)
        *length = ch ? next - pos : 1;
    return ch.value_or(0xFFFD);
}

bool IsValidUtf8(std::string_view s)
{
    size_t pos = 0;
    while (pos < s.size())
        if (!DecodeUtf8(s, pos))
            return false;
    return true;
}

bool IsCombiningChar(char32_t ch) { return ch >= 0x0300 && InRanges(kCombining, ch); }

bool IsWideChar(char32_t ch) { return ch >= 0x1100 && InRanges(kWide, ch); }

size_t Utf8PrefixLength(std::string_view s, size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s.size();
    size_t pos = 0;
    while (pos < maxBytes) {
        size_t length = 1;
        Utf8CharAt(s, pos, &length);
        if (pos + length > maxBytes)
            break;
        pos += length;
    }
    return pos;
}

}  // namespace charset
