// Case folding and the two name comparisons of the nodelist index.

#include "nodelist/NodeName.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace nodelist {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<unsigned char>(c + 32);
    // CP866: А..П (0x80..0x8F) pair with а..п (0xA0..0xAF), Р..Я (0x90..0x9F) with р..я (0xE0..0xEF),
    // and 0xF0..0xF7 hold Ё ё Є є Ї ї Ў ў as capital/small pairs.
    for (int c = 0x80; c <= 0x8F; ++c)
        t[c] = static_cast<unsigned char>(c + 0x20);
    for (int c = 0x90; c <= 0x9F; ++c)
        t[c] = static_cast<unsigned char>(c + 0x50);
    for (int c = 0xF0; c <= 0xF6; c += 2)
        t[c] = static_cast<unsigned char>(c + 1);
    return t;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

}  // namespace

unsigned char FoldNameByte(unsigned char c) { return kFold[c]; }

int CompareNamesFolded(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = kFold[static_cast<unsigned char>(a[i])];
        unsigned char y = kFold[static_cast<unsigned char>(b[i])];
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

int CompareNames(std::string_view a, std::string_view b)
{
    if (int r = CompareNamesFolded(a, b))
        return r;
    // Equal folded text has equal length.
    int r = a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace nodelist
