// Recoding between code pages and the display, editor and storage conversions built on it.
//
// A recode matches characters exactly, U+FFFD included: that is what sends an undefined source byte
// to the target's first undefined byte. The byte map of the pair is made per call from the reverse
// tables of CodePages.cpp (128 look-ups), so no table of all pairs is kept.

#include "charset/Recode.h"

#include <algorithm>
#include <array>

#include "charset/CharsetInternal.h"
#include "charset/Charsets.h"

namespace charset {

namespace {

constexpr char32_t kUndefined = 0xFFFD;

// The byte that character `u` (from a byte 0x80 or above) becomes in code page `to`.
unsigned char TargetByte(char32_t u, int to)
{
    if (u == kUndefined) {
        for (int i = 0; i < 128; ++i) {
            if (detail::kUpperHalves[to][i] == kUndefined)
                return static_cast<unsigned char>(0x80 + i);
        }
        return '?';
    }
    return UnicodeToByte(u, to).value_or(static_cast<unsigned char>('?'));
}

std::array<unsigned char, 128> MakeMap(int from, int to)
{
    std::array<unsigned char, 128> map{};
    for (size_t b = 0; b < map.size(); ++b)
        map[b] = TargetByte(detail::kUpperHalves[from][b], to);
    return map;
}

constexpr int kDosCodePage = kCp866;
constexpr int kWindowsCodePage = kCp1251;

int DisplayCodePage(bool useDos)
{
    return useDos ? kDosCodePage : kWindowsCodePage;
}

// The viewer's conversion of one part of a message.
void AppendForViewer(std::string& out, std::string_view part, int charset, bool useDos)
{
    if (charset == DisplayCodePage(useDos))
        out += part;
    else if (!useDos && charset == kDosCodePage)
        out += OemToChar(part);
    else
        out += Recode(part, charset, DisplayCodePage(useDos));
}

}  // namespace

std::string Recode(std::string_view text, int from, int to)
{
    int f = NormalizeCodePage(from);
    int t = NormalizeCodePage(to);
    std::string out(text);
    // Taken literally, the table match would move an undefined byte to the first undefined byte of
    // its own code page; recoding into the same code page keeps every byte instead.
    if (f == t)
        return out;
    // Plain ASCII (most configuration lines) has nothing to recode: no map is worth making.
    if (std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return out;
    const std::array<unsigned char, 128> map = MakeMap(f, t);
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            c = static_cast<char>(map[b - 0x80]);
    }
    return out;
}

std::string OemToChar(std::string_view text)
{
    return Recode(text, kDosCodePage, kWindowsCodePage);
}

std::string CharToOem(std::string_view text)
{
    return Recode(text, kWindowsCodePage, kDosCodePage);
}

std::string ViewerText(const TViewerSource& message, int charset, bool useDos)
{
    int cp = NormalizeCodePage(charset);
    std::string out;
    if (message.showKludges)
        AppendForViewer(out, message.kludges, cp, useDos);
    AppendForViewer(out, message.body, cp, useDos);
    if (message.showHidden)
        AppendForViewer(out, message.tail, cp, useDos);
    return out;
}

namespace {

// True when every defined character of `text` (code page `from`) has a byte in code page `to`.
bool HoldsAll(std::string_view text, int from, int to)
{
    if (from == to)
        return true;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            continue;
        const char32_t ch = ByteToUnicode(b, from);
        if (ch != 0xFFFD && !UnicodeToByte(ch, to))
            return false;
    }
    return true;
}

}  // namespace

TViewerDisplay ViewerDisplay(const TViewerSource& message, int set, bool useDos, bool lossless)
{
    set = NormalizeCharset(set);
    const int display = DisplayCodePage(useDos);
    if (set != kUtf8) {
        const bool fits = !lossless || (HoldsAll(message.body, set, display) &&
                                        (!message.showKludges || HoldsAll(message.kludges, set, display)) &&
                                        (!message.showHidden || HoldsAll(message.tail, set, display)));
        if (fits)
            return {ViewerText(message, set, useDos), display};
    }
    TViewerDisplay out;
    out.set = kUtf8;
    if (message.showKludges)
        out.text += ConvertText(message.kludges, set, kUtf8);
    out.text += ConvertText(message.body, set, kUtf8);
    if (message.showHidden)
        out.text += ConvertText(message.tail, set, kUtf8);
    return out;
}

std::string RecodeEditorText(const std::vector<std::string>& lines, int from, bool useDos)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    int cp = NormalizeCodePage(from);
    if (cp == DisplayCodePage(useDos))
        return text;
    return Recode(text, cp, DisplayCodePage(useDos));
}

std::string ReplaceCyrillicEn(std::string text, bool useDos)
{
    const char en = static_cast<char>(useDos ? 0x8D : 0xCD);
    for (char& c : text) {
        if (c == en)
            c = 'H';
    }
    return text;
}

}  // namespace charset
