// Shared value forms of the settings file.

#include "config/SettingsSections.h"

#include <cstdio>
#include <map>

#include "platform/Ascii.h"

namespace {

// The number of a key spelt as `prefix` + a positive number in the form "%d" gives (no sign, no
// leading zeros), or 0 when the key has another form.
long KeyNumber(std::string_view key, std::string_view prefix)
{
    if (!platform::StartsWithIgnoringAsciiCase(key, prefix))
        return 0;
    std::string_view digits = key.substr(prefix.size());
    if (digits.empty() || digits.size() > 10 || digits.front() == '0')
        return 0;
    long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

TFidoAddr ScanAddress(const std::string& text)
{
    unsigned short zone = 0, net = 0, node = 0, point = 0;
    std::sscanf(text.c_str(), "%hu:%hu/%hu.%hu", &zone, &net, &node, &point);
    TFidoAddr addr;
    addr.zone = zone;
    addr.net = net;
    addr.node = node;
    addr.point = point;
    return addr;
}

std::string ReadSettingString(const platform::ProfileFile& file, std::string_view section,
                              std::string_view key, std::string_view def)
{
    std::string value = file.ReadString(section, key, def);
    if (value.size() > kMaxSettingLength)
        value.resize(kMaxSettingLength);
    return value;
}

bool ReadSettingBool(const platform::ProfileFile& file, std::string_view section, std::string_view key,
                     bool def)
{
    return file.ReadInt(section, key, def ? 1 : 0) != 0;
}

void WriteSettingBool(platform::ProfileFile& file, std::string_view section, std::string_view key,
                      bool value)
{
    file.WriteInt(section, key, value ? 1 : 0);
}

std::vector<std::string> ReadStringList(const platform::ProfileFile& file, std::string_view section,
                                        std::string_view keyPrefix, std::string_view countKey)
{
    std::vector<std::string> list;
    int count = file.ReadInt(section, countKey, 0);
    if (count <= 0)
        return list;
    // Only keys that exist can give values, so walk those instead of every number up to the count:
    // a damaged count of two thousand million then costs nothing.
    std::map<long, std::string> numbered;
    for (const std::string& key : file.Keys(section)) {
        long n = KeyNumber(key, keyPrefix);
        if (n >= 1 && n <= count)
            numbered.emplace(n, key);
    }
    for (const auto& [n, key] : numbered) {
        std::string value = ReadSettingString(file, section, key, "");
        if (!value.empty())
            list.push_back(std::move(value));
    }
    return list;
}

void WriteStringList(platform::ProfileFile& file, std::string_view section, std::string_view keyPrefix,
                     std::string_view countKey, const std::vector<std::string>& list)
{
    file.WriteInt(section, countKey, static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        file.WriteString(section, std::string(keyPrefix) + std::to_string(i + 1), list[i]);
}

TLineList ReadLineList(const platform::ProfileFile& file, std::string_view section, int defaultUse)
{
    TLineList list;
    list.lines = ReadStringList(file, section, "Line", "Count");
    list.path = ReadSettingString(file, section, "Path", "");
    list.use = file.ReadInt(section, "Use", defaultUse);
    return list;
}

void WriteLineList(platform::ProfileFile& file, std::string_view section, const TLineList& list)
{
    WriteStringList(file, section, "Line", "Count", list.lines);
    file.WriteString(section, "Path", list.path);
    file.WriteInt(section, "Use", list.use);
}

std::optional<TFidoAddr> ParseTypedAddress(const std::string& text)
{
    size_t at = 0;
    const auto blanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    const auto number = [&](uint16_t& out) {
        const size_t start = at;
        unsigned long value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6)
            value = value * 10 + unsigned(text[at++] - '0');
        if (at == start || value > 0xFFFF || (at < text.size() && text[at] >= '0' && text[at] <= '9'))
            return false;
        out = uint16_t(value);
        return true;
    };
    const auto sep = [&](char c) {
        if (at >= text.size() || text[at] != c)
            return false;
        ++at;
        return true;
    };
    TFidoAddr a{};
    blanks();
    if (!number(a.zone) || !sep(':') || !number(a.net) || !sep('/') || !number(a.node))
        return std::nullopt;
    if (at < text.size() && text[at] == '.' && (++at, !number(a.point)))
        return std::nullopt;
    blanks();
    if (at != text.size())
        return std::nullopt;
    return a;
}
