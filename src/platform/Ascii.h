// Comparisons that fold only the ASCII letters, the way tags, keywords, section names and file
// names are compared throughout: bytes of 0x80 and above (Cyrillic in CP866 or CP1251) are never
// folded here.
#pragma once

#include <algorithm>
#include <string_view>

namespace platform {

constexpr unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

/// Negative, zero or positive as `a` sorts before, with or after `b`, folded bytes compared unsigned.
constexpr int CompareIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = AsciiLower(static_cast<unsigned char>(a[i]));
        const unsigned char y = AsciiLower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

constexpr bool StartsWithIgnoringAsciiCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && EqualIgnoringAsciiCase(s.substr(0, prefix.size()), prefix);
}

// Three kinds of white space, each what its callers mean by a blank.

/// A space or a tab: what separates the words of one line (a settings line, a kludge).
constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

/// A space, a tab or a line end (CR, LF): white space inside a text of several lines.
constexpr bool IsSpaceOrLineEnd(char c) { return IsSpaceOrTab(c) || c == '\r' || c == '\n'; }

/// White space as `isspace` has it in the "C" locale: also vertical tab and form feed.
constexpr bool IsCSpace(char c) { return IsSpaceOrLineEnd(c) || c == '\v' || c == '\f'; }

}  // namespace platform
