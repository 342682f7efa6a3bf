// The safe formatter.

#include "config/TextFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
