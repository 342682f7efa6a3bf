// Words for spelling.

#include "textedit/SpellWords.h"

#include "textedit/LineColours.h"

namespace {

// One decoded character and where its bytes are.
struct TChar {
    char32_t cp = 0;
    size_t at = 0;
    size_t size = 1;
};

// Decodes UTF-8; a malformed byte counts as one character of its own (U+FFFD).
std::vector<TChar> Decode(std::string_view s)
{
    std::vector<TChar> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back({0xFFFD, i, 1});
            ++i;
        } else {
            out.push_back({cp, i, n});
            i += n;
        }
    }
    return out;
}

bool IsLatin(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsCyrillic(char32_t c) { return c >= 0x0400 && c <= 0x04FF; }
bool IsLetter(char32_t c) { return IsLatin(c) || IsCyrillic(c); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

// A run of non-blank characters that is an address of some kind: its words are not checked.
bool IsAddressToken(const std::vector<TChar>& chars, size_t from, size_t to, std::string_view s)
{
    const std::string_view token = s.substr(chars[from].at, chars[to - 1].at + chars[to - 1].size - chars[from].at);
    if (token.find('@') != std::string_view::npos || token.find("://") != std::string_view::npos
        || token.rfind("www.", 0) == 0)
        return true;
    // zone:net/node, with anything around it (2:5020/100.5, (2:5020/1), 2:5020/1@fidonet).
    for (size_t i = 0; i + 4 < token.size(); ++i) {
        if (!IsDigit(static_cast<unsigned char>(token[i])))
            continue;
        size_t j = i;
        while (j < token.size() && IsDigit(static_cast<unsigned char>(token[j])))
            ++j;
        if (j + 1 >= token.size() || token[j] != ':' || !IsDigit(static_cast<unsigned char>(token[j + 1])))
            continue;
        ++j;
        while (j < token.size() && IsDigit(static_cast<unsigned char>(token[j])))
            ++j;
        if (j + 1 < token.size() && token[j] == '/' && IsDigit(static_cast<unsigned char>(token[j + 1])))
            return true;
    }
    return false;
}

}  // namespace

bool SkipsSpelling(const char* text, int length, TextCodePage cp)
{
    return LineClass(text, length, cp) != ColourClass::Text;
}

std::vector<TSpellWord> FindSpellWords(std::string_view utf8)
{
    const std::vector<TChar> chars = Decode(utf8);
    std::vector<TSpellWord> words;
    size_t i = 0;
    while (i < chars.size()) {
        if (IsBlank(chars[i].cp)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < chars.size() && !IsBlank(chars[end].cp))
            ++end;
        if (!IsAddressToken(chars, i, end, utf8)) {
            size_t k = i;
            while (k < end) {
                if (!IsLetter(chars[k].cp)) {
                    ++k;
                    continue;
                }
                size_t w = k;
                while (w < end
                       && (IsLetter(chars[w].cp)
                           || (chars[w].cp == '\'' && w > k && w + 1 < end && IsLatin(chars[w - 1].cp)
                               && IsLatin(chars[w + 1].cp))))
                    ++w;
                const bool nextToDigit = (k > i && IsDigit(chars[k - 1].cp)) || (w < end && IsDigit(chars[w].cp));
                if (w - k > 1 && !nextToDigit) {
                    TSpellWord word;
                    word.start = int(k);
                    word.length = int(w - k);
                    word.text = std::string(utf8.substr(chars[k].at, chars[w - 1].at + chars[w - 1].size - chars[k].at));
                    words.push_back(std::move(word));
                }
                k = w;
            }
        }
        i = end;
    }
    return words;
}
