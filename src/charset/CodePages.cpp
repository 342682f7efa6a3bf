// Code page numbers, names, menu ids, and byte <-> Unicode conversion over the generated tables.

#include "charset/CodePages.h"
#include "charset/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "charset/CharsetInternal.h"

namespace charset {

namespace {

constexpr std::array<const char*, kCodePageCount> kNames = {
    "ISO-8859-1", "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5", "ISO-8859-6",
    "ISO-8859-7", "ISO-8859-8",  "ISO-8859-9",  "ISO-8859-10", "ISO-8859-13", "ISO-8859-14",
    "ISO-8859-15", "CP1250",     "CP1251",      "CP1252",      "CP1253",     "CP1254",
    "CP1255",     "CP1256",      "CP1257",      "CP1258",      "KOI8-R",     "CP895",
    "CP852",      "CP866",
};

// Frozen: key bindings store these ids. The gaps (32870, 32871, 32874) are not code pages.
constexpr std::array<unsigned, kCodePageCount> kCommands = {
    32850, 32851, 32852, 32853, 32854, 32855, 32856, 32857, 32858, 32859, 32860, 32861, 32862,
    32863, 32864, 32865, 32866, 32867, 32868, 32869, 32872, 32873, 32878, 32875, 32876, 32877,
};

constexpr char32_t kReplacement = 0xFFFD;

// Each code page's defined characters 0x80 and up, sorted by character, for the reverse look-up.
// Where two bytes share a character the lower byte is kept.
struct ReverseEntry {
    char32_t ch;
    unsigned char byte;
};

struct ReverseTable {
    std::array<ReverseEntry, 128> entries;
    size_t count = 0;
};

std::array<ReverseTable, kCodePageCount> MakeReverseTables()
{
    std::array<ReverseTable, kCodePageCount> all{};
    for (int cp = 0; cp < kCodePageCount; ++cp) {
        ReverseTable& t = all[static_cast<size_t>(cp)];
        for (int i = 0; i < 128; ++i) {
            char32_t ch = detail::kUpperHalves[cp][i];
            if (ch != kReplacement)
                t.entries[t.count++] = {ch, static_cast<unsigned char>(0x80 + i)};
        }
        std::stable_sort(t.entries.begin(), t.entries.begin() + static_cast<std::ptrdiff_t>(t.count),
                         [](const ReverseEntry& a, const ReverseEntry& b) { return a.ch < b.ch; });
    }
    return all;
}

const ReverseTable& Reverse(int codePage)
{
    static const std::array<ReverseTable, kCodePageCount> tables = MakeReverseTables();
    return tables[static_cast<size_t>(codePage)];
}

unsigned char ByteOrQuestionMark(char32_t ch, int codePage)
{
    return UnicodeToByte(ch, codePage).value_or(static_cast<unsigned char>('?'));
}

}  // namespace

bool IsValidCodePage(int codePage)
{
    return codePage >= 0 && codePage < kCodePageCount;
}

int NormalizeCodePage(int codePage)
{
    return IsValidCodePage(codePage) ? codePage : kDefaultCodePage;
}

const char* CodePageName(int codePage)
{
    return kNames[static_cast<size_t>(NormalizeCodePage(codePage))];
}

std::optional<int> FindCodePage(std::string_view name)
{
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    for (int cp = 0; cp < kCodePageCount; ++cp) {
        std::string_view candidate = kNames[static_cast<size_t>(cp)];
        if (candidate.size() == name.size()
            && std::equal(name.begin(), name.end(), candidate.begin(),
                          [&](char a, char b) { return fold(a) == b; }))
            return cp;
    }
    return std::nullopt;
}

unsigned CodePageCommand(int codePage)
{
    return kCommands[static_cast<size_t>(NormalizeCodePage(codePage))];
}

int CodePageOfCommand(unsigned commandId)
{
    auto it = std::find(kCommands.begin(), kCommands.end(), commandId);
    return it == kCommands.end() ? -1 : static_cast<int>(it - kCommands.begin());
}

char32_t ByteToUnicode(unsigned char byte, int codePage)
{
    if (byte < 0x80)
        return byte;
    return detail::kUpperHalves[NormalizeCodePage(codePage)][byte - 0x80];
}

std::optional<unsigned char> UnicodeToByte(char32_t ch, int codePage)
{
    if (ch < 0x80)
        return static_cast<unsigned char>(ch);
    if (ch == kReplacement)
        return std::nullopt;
    const ReverseTable& t = Reverse(NormalizeCodePage(codePage));
    auto end = t.entries.begin() + static_cast<std::ptrdiff_t>(t.count);
    auto it = std::lower_bound(t.entries.begin(), end, ch,
                               [](const ReverseEntry& e, char32_t c) { return e.ch < c; });
    if (it == end || it->ch != ch)
        return std::nullopt;
    return it->byte;
}

std::u32string ToUnicode(std::string_view bytes, int codePage)
{
    int cp = NormalizeCodePage(codePage);
    std::u32string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out += ByteToUnicode(static_cast<unsigned char>(c), cp);
    return out;
}

std::string FromUnicode(std::u32string_view text, int codePage)
{
    int cp = NormalizeCodePage(codePage);
    std::string out;
    out.reserve(text.size());
    for (char32_t ch : text)
        out += static_cast<char>(ByteOrQuestionMark(ch, cp));
    return out;
}

std::string ToUtf8(std::string_view bytes, int codePage)
{
    int cp = NormalizeCodePage(codePage);
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, ByteToUnicode(static_cast<unsigned char>(c), cp));
    return out;
}

std::string FromUtf8(std::string_view utf8, int codePage)
{
    int cp = NormalizeCodePage(codePage);
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        if (std::optional<char32_t> ch = DecodeUtf8(utf8, pos)) {
            out += static_cast<char>(ByteOrQuestionMark(*ch, cp));
        } else {
            out += '?';
            ++pos;
        }
    }
    return out;
}

}  // namespace charset
