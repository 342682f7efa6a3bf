// Message character sets: names, FidoNet kludge names, conversion with plain forms.

#include "charset/Charsets.h"

#include <array>

#include "charset/CodePages.h"
#include "charset/Utf8.h"

namespace charset {

namespace {

// Upper case without '-', '_' and blanks: "Koi8-R" and "KOI8R" are one name.
std::string Folded(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ')
            continue;
        out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return out;
}

struct Alias {
    const char* name;  // folded
    int set;
};

// Names FidoNet software writes besides the menu's own. Frozen: they are what other programs
// put into their messages.
constexpr Alias kAliases[] = {
    {"UTF8", kUtf8},       {"IBMPC", kCp866},    {"+7FIDO", kCp866},   {"ALT", kCp866},
    {"KOI8", kKoi8R},      {"KOI8U", kKoi8R},
    {"LATIN1", 0},         {"LATIN2", 1},        {"LATIN3", 2},        {"LATIN4", 3},
    {"CYRILLIC", 4},       {"ARABIC", 5},        {"GREEK", 6},         {"HEBREW", 7},
    {"LATIN5", 8},         {"LATIN6", 9},        {"LATIN7", 10},       {"LATIN8", 11},
    {"LATIN9", 12},        {"CP819", 0},
};

// Windows and DOS code page numbers as CODEPAGE kludges write them.
struct Number {
    const char* digits;
    int set;
};
constexpr Number kNumbers[] = {
    {"866", kCp866},   {"1251", kCp1251}, {"1250", 13}, {"1252", 15}, {"1253", 16},
    {"1254", 17},      {"1255", 18},      {"1256", 19}, {"1257", 20}, {"1258", 21},
    {"852", 24},       {"895", kCp895},   {"20866", kKoi8R}, {"65001", kUtf8},
    {"28591", 0},      {"28592", 1},      {"28593", 2},  {"28594", 3},  {"28595", 4},
    {"28596", 5},      {"28597", 6},      {"28598", 7},  {"28599", 8},  {"28600", 9},
    {"28603", 10},     {"28604", 11},     {"28605", 12},
};

std::string_view FirstWord(std::string_view value)
{
    size_t start = 0;
    while (start < value.size() && (value[start] == ' ' || value[start] == '\t'))
        ++start;
    size_t end = start;
    while (end < value.size() && value[end] != ' ' && value[end] != '\t')
        ++end;
    return value.substr(start, end - start);
}

struct Plain {
    char32_t ch;
    const char* text;
};
// Sorted by character.
constexpr Plain kPlain[] = {
    {0x00A0, " "},   {0x00A9, "(c)"}, {0x00AB, "\""},  {0x00AD, "-"},   {0x00AE, "(R)"},
    {0x00BB, "\""},  {0x2002, " "},   {0x2003, " "},   {0x2004, " "},   {0x2005, " "},
    {0x2006, " "},   {0x2007, " "},   {0x2008, " "},   {0x2009, " "},   {0x200A, " "},
    {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},
    {0x2015, "-"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, "'"},   {0x201B, "'"},
    {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""},  {0x2022, "*"},
    {0x2026, "..."}, {0x2039, "<"},   {0x203A, ">"},   {0x202F, " "},   {0x2116, "N"},
    {0x2122, "(TM)"}, {0x2212, "-"},
};

// Calls `put` with each character of `text` read in set `from`.
template <class Put>
void ForEachChar(std::string_view text, int from, Put put)
{
    if (from == kUtf8) {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t length = 1;
            const char32_t ch = Utf8CharAt(text, pos, &length);
            put(ch);
            pos += length;
        }
    } else {
        for (char c : text)
            put(ByteToUnicode(static_cast<unsigned char>(c), from));
    }
}

}  // namespace

bool IsValidCharset(int set) { return set == kUtf8 || IsValidCodePage(set); }

int NormalizeCharset(int set) { return set == kUtf8 ? kUtf8 : NormalizeCodePage(set); }

const char* CharsetName(int set) { return set == kUtf8 ? "UTF-8" : CodePageName(set); }

std::optional<int> FindCharset(std::string_view name)
{
    // The lists ask this for every message: the names are folded once.
    static const std::array<std::string, kCharsetCount> names = [] {
        std::array<std::string, kCharsetCount> all;
        for (int set = 0; set < kCharsetCount; ++set)
            all[size_t(set)] = Folded(CharsetName(set));
        return all;
    }();
    const std::string folded = Folded(name);
    if (folded.empty())
        return std::nullopt;
    for (int set = 0; set < kCharsetCount; ++set)
        if (names[size_t(set)] == folded)
            return set;
    return std::nullopt;
}

unsigned CharsetCommand(int set) { return set == kUtf8 ? kUtf8Command : CodePageCommand(set); }

int CharsetOfCommand(unsigned commandId) { return commandId == kUtf8Command ? kUtf8 : CodePageOfCommand(commandId); }

std::optional<int> FidoCharsetByName(std::string_view kludgeValue)
{
    const std::string_view word = FirstWord(kludgeValue);
    if (std::optional<int> set = FindCharset(word))
        return set;
    const std::string folded = Folded(word);
    for (const Alias& a : kAliases)
        if (folded == a.name)
            return a.set;
    // "WINDOWS-1251", "IBM-866", "CP-1251", "ISO-8859-5" spelled without its hyphens.
    for (const char* prefix : {"WINDOWS", "IBM", "CP"})
        if (folded.rfind(prefix, 0) == 0 && folded.size() > std::char_traits<char>::length(prefix))
            return FidoCharsetByNumber(folded.substr(std::char_traits<char>::length(prefix)));
    return std::nullopt;
}

std::optional<int> FidoCharsetByNumber(std::string_view kludgeValue)
{
    const std::string_view word = FirstWord(kludgeValue);
    for (const Number& n : kNumbers)
        if (word == n.digits)
            return n.set;
    return std::nullopt;
}

std::string ChrsKludgeValue(int set)
{
    set = NormalizeCharset(set);
    if (set == kUtf8)
        return "UTF-8 4";
    if (set == 0)
        return "LATIN-1 2";
    return std::string(CodePageName(set)) + " 2";
}

std::string_view PlainForm(char32_t ch)
{
    for (const Plain& p : kPlain)
        if (p.ch == ch)
            return p.text;
    return {};
}

std::string ConvertText(std::string_view text, int from, int to, size_t* unmapped)
{
    from = NormalizeCharset(from);
    to = NormalizeCharset(to);
    if (unmapped)
        *unmapped = 0;
    // Equal code pages keep every byte; UTF-8 is kept when it is well-formed, and otherwise
    // mended below, so that no malformed sequence leaves this layer as UTF-8.
    if (from == to && (to != kUtf8 || IsValidUtf8(text)))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    ForEachChar(text, from, [&](char32_t ch) {
        if (to == kUtf8) {
            AppendUtf8(out, ch);
            return;
        }
        if (std::optional<unsigned char> b = UnicodeToByte(ch, to)) {
            out += static_cast<char>(*b);
            return;
        }
        const std::string_view plain = PlainForm(ch);
        if (!plain.empty()) {
            out += plain;
            return;
        }
        out += '?';
        if (unmapped)
            ++*unmapped;
    });
    return out;
}

size_t UnmappableCount(std::string_view text, int from, int to)
{
    size_t unmapped = 0;
    ConvertText(text, from, to, &unmapped);
    return unmapped;
}

}  // namespace charset
