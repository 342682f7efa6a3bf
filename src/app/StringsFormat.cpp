// Formatting strings-file texts.

#include "app/StringsFormat.h"

#include <cstring>

std::string FormatStringsText(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(format.size() + 32);
    const std::string_view* next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Flags, width, precision and length letters, then the conversion letter.
        size_t j = i + 1;
        while (j < format.size() && format[j] != '\0' && std::strchr("-+ #0123456789.hlLqjzt", format[j]))
            ++j;
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        if (next != args.end())
            out.append(*next++);
        i = j;
    }
    return out;
}
