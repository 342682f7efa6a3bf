// printf-style formatting of the texts of the strings file. Those texts are the user's to edit,
// so a text is never handed to printf as a format: each conversion takes the next argument in the
// form it has.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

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
