// The two code pages of buffer text over the character-set layer, with the classes and the
// upper-case map of each cached as 256-entry tables: the matcher and the search look them up for
// every byte they compare.

#include "textedit/TextCodePage.h"

#include <array>
#include <cstdint>

#include "charset/CharClass.h"
#include "charset/Recode.h"
#include "textedit/RegexInternal.h"

namespace {

constexpr int kCp866 = 25;   // the character-set layer's numbers of the two code pages
constexpr int kCp1251 = 14;

enum : uint8_t { kUpper = 1, kLower = 2, kAlnum = 4 };

struct Tables {
    std::array<uint8_t, 256> cls{};
    std::array<unsigned char, 256> upper{};
};

Tables Build(int codePage, bool utf8 = false)
{
    Tables t;
    for (int b = 0; b < 256; ++b) {
        const auto c = (unsigned char)b;
        if (utf8 && c >= 0x80) {
            t.cls[size_t(b)] = kAlnum;
            t.upper[size_t(b)] = c;
            continue;
        }
        t.cls[size_t(b)] = uint8_t((charset::IsUpper(c, codePage) ? kUpper : 0) |
                                   (charset::IsLower(c, codePage) ? kLower : 0) |
                                   (charset::IsAlnum(c, codePage) ? kAlnum : 0));
        t.upper[size_t(b)] = charset::ToUpper(c, codePage);
    }
    return t;
}

const Tables& TablesFor(TextCodePage cp)
{
    static const Tables cp866 = Build(kCp866);
    static const Tables cp1251 = Build(kCp1251);
    static const Tables utf8 = Build(kCp1251, true);
    return cp == TextCodePage::Cp866 ? cp866 : cp == TextCodePage::Utf8 ? utf8 : cp1251;
}

}  // namespace

unsigned char TextCharUpper(TextCodePage cp, unsigned char c) { return TablesFor(cp).upper[c]; }
const unsigned char* TextUpperTable(TextCodePage cp) { return TablesFor(cp).upper.data(); }
bool TextIsUpper(TextCodePage cp, unsigned char c) { return TablesFor(cp).cls[c] & kUpper; }
bool TextIsLower(TextCodePage cp, unsigned char c) { return TablesFor(cp).cls[c] & kLower; }
bool TextIsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool TextIsAlnum(TextCodePage cp, unsigned char c) { return TablesFor(cp).cls[c] & kAlnum; }

std::string TextAnsiToOem(std::string_view text) { return charset::CharToOem(text); }
