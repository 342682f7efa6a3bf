// Text files of other programs (tosser configurations, area description lists) read as lines in
// the Windows code page.

#include <cstdint>

#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "config/TosserConfigInternal.h"
#include "platform/File.h"
#include "platform/Ascii.h"

namespace tosserconfig {

bool LooksLikeUtf8(const std::string& text)
{
    bool multiByte = false;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        multiByte = true;
        i += extra + 1;
    }
    return multiByte;
}

bool ReadTextLines(const std::string& path, size_t maxLength, std::vector<TTextLine>& lines)
{
    lines.clear();
    std::string data;
    if (!platform::ReadWholeFile(path, data))
        return false;
    if (size_t eof = data.find('\x1A'); eof != std::string::npos)
        data.resize(eof);
    const bool utf8 = LooksLikeUtf8(data);
    if (utf8 && data.rfind("\xEF\xBB\xBF", 0) == 0)
        data.erase(0, 3);  // a byte-order mark is no text

    size_t pos = 0;
    int number = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        const size_t next = end == std::string::npos ? data.size() : end + 1;
        if (end == std::string::npos)
            end = data.size();
        if (end > pos && data[end - 1] == '\r')
            --end;
        TTextLine line;
        line.number = ++number;
        std::string raw = data.substr(pos, end - pos);
        if (raw.size() > maxLength) {
            raw.resize(maxLength);
            line.cut = true;
        }
        line.text = utf8 ? charset::FromUtf8(raw, charset::kCp1251) : charset::OemToChar(raw);
        lines.push_back(std::move(line));
        pos = next;
    }
    return true;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool EqualsNoCase(const std::string& a, const char* b) { return platform::EqualIgnoringAsciiCase(a, b); }

}  // namespace tosserconfig
