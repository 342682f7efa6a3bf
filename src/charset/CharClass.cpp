// Classification and case mapping over the generated per-code-page tables; ASCII is the same in
// every code page.

#include "charset/CharClass.h"

#include "charset/CharsetInternal.h"

namespace charset {

namespace {

unsigned char HighClass(unsigned char byte, int codePage)
{
    return detail::kHighClasses[NormalizeCodePage(codePage)][byte - 0x80];
}

bool IsAsciiUpper(unsigned char byte)
{
    return byte >= 'A' && byte <= 'Z';
}

bool IsAsciiLower(unsigned char byte)
{
    return byte >= 'a' && byte <= 'z';
}

}  // namespace

bool IsUpper(unsigned char byte, int codePage)
{
    if (byte < 0x80)
        return IsAsciiUpper(byte);
    return (HighClass(byte, codePage) & detail::kUpperBit) != 0;
}

bool IsLower(unsigned char byte, int codePage)
{
    if (byte < 0x80)
        return IsAsciiLower(byte);
    return (HighClass(byte, codePage) & detail::kLowerBit) != 0;
}

bool IsAlpha(unsigned char byte, int codePage)
{
    if (byte < 0x80)
        return IsAsciiUpper(byte) || IsAsciiLower(byte);
    return (HighClass(byte, codePage) & detail::kAlphaBit) != 0;
}

bool IsDigit(unsigned char byte)
{
    return byte >= '0' && byte <= '9';
}

bool IsAlnum(unsigned char byte, int codePage)
{
    return IsDigit(byte) || IsAlpha(byte, codePage);
}

bool IsWordChar(unsigned char byte, int codePage)
{
    if (byte < 0x80)
        return IsDigit(byte) || IsAsciiUpper(byte) || IsAsciiLower(byte);
    char32_t ch = ByteToUnicode(byte, codePage);
    return (ch >= 0x0410 && ch <= 0x044F) || ch == 0x0401 || ch == 0x0451;  // А-я, Ё, ё
}

unsigned char ToUpper(unsigned char byte, int codePage)
{
    if (byte < 0x80)
        return IsAsciiLower(byte) ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
    return detail::kHighToUpper[NormalizeCodePage(codePage)][byte - 0x80];
}

unsigned char ToLower(unsigned char byte, int codePage)
{
    if (byte < 0x80)
        return IsAsciiUpper(byte) ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    return detail::kHighToLower[NormalizeCodePage(codePage)][byte - 0x80];
}

std::string ToUpper(std::string_view text, int codePage)
{
    int cp = NormalizeCodePage(codePage);
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(ToUpper(static_cast<unsigned char>(c), cp));
    return out;
}

std::string ToLower(std::string_view text, int codePage)
{
    int cp = NormalizeCodePage(codePage);
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(ToLower(static_cast<unsigned char>(c), cp));
    return out;
}

}  // namespace charset
