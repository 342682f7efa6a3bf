// Cells, drawn bytes and wrap points of a line.

#include "textedit/TextWrap.h"

#include "charset/CharClass.h"
#include "charset/CodePages.h"

namespace {

bool IsTrail(const TLineChars* chars, int i) { return chars != nullptr && chars->IsTrailByte(i); }
int Cells(const TLineChars* chars, int i) { return chars != nullptr ? chars->Cells(i) : 1; }

// The marks' characters in UTF-8: » for a tab, · for a space.
constexpr char kUtf8TabMark[] = "\xC2\xBB";
constexpr char kUtf8SpaceMark[] = "\xC2\xB7";

}  // namespace

std::string_view TTabLayout::TabMarkBytes() const
{
    static const char marks[2] = {char(0xFD), char(0xBB)};
    return utf8 ? std::string_view(kUtf8TabMark) : std::string_view(&marks[useDos ? 0 : 1], 1);
}

std::string_view TTabLayout::SpaceMarkBytes() const
{
    static const char marks[2] = {char(0xFA), char(0x95)};
    return utf8 ? std::string_view(kUtf8SpaceMark) : std::string_view(&marks[useDos ? 0 : 1], 1);
}

bool IsWordChar(unsigned char c, TextCodePage cp)
{
    if (cp == TextCodePage::Utf8)
        return c >= 0x80 || charset::IsWordChar(c, charset::kCp1251);
    return charset::IsWordChar(c, cp == TextCodePage::Cp866 ? charset::kCp866 : charset::kCp1251);
}

int DisplayColumnAt(const char* text, int length, int end, const TTabLayout& tabs,
                    const TLineChars* chars)
{
    if (end > length)
        end = length;
    int column = 0;
    for (int i = 0; i < end; ++i) {
        if (text[i] == '\t')
            column += tabs.TabWidth(column);
        else if (!IsTrail(chars, i))
            column += Cells(chars, i);
    }
    return column;
}

int ExpandTabsFrom(const char* text, int from, int count, int startColumn, const TTabLayout& tabs,
                   const TLineChars* chars, std::string& out)
{
    int column = startColumn;
    const int end = from + count;
    for (int i = from; i < end; ++i) {
        const char c = text[i];
        if (c == '\t') {
            const int width = tabs.TabWidth(column);
            if (tabs.showTabs) {
                out += tabs.TabMarkBytes();
                out.append(size_t(width - 1), ' ');
            } else {
                out.append(size_t(width), ' ');
            }
            column += width;
        } else {
            if (c == ' ' && tabs.showTabs)
                out += tabs.SpaceMarkBytes();
            else
                out.push_back(c);
            if (!IsTrail(chars, i))
                column += Cells(chars, i);
        }
    }
    return column;
}

std::string ExpandTabsForDisplay(const char* text, int length, int from, int count,
                                 const TTabLayout& tabs, const TLineChars* chars)
{
    std::string out;
    if (from < 0)
        from = 0;
    if (from > length)
        from = length;
    if (count > length - from)
        count = length - from;
    if (count <= 0)
        return out;
    out.reserve(size_t(count));
    ExpandTabsFrom(text, from, count, DisplayColumnAt(text, length, from, tabs, chars), tabs, chars,
                   out);
    return out;
}

// One pass over the line. `b` is the latest break opportunity (the index after a run of blanks)
// and `cb` the column at which it starts; `w` is the width of the row being filled. When the row
// reaches the width it breaks at the opportunity, or, when no new one turned up since the last
// break, at the character that reached the width. A row never starts at the line's first byte
// twice: with a width of one column the first character would otherwise make an empty first row.
void ComputeRowBreaks(const char* text, int length, int width, const TTabLayout& tabs,
                      std::vector<int>& breaks, const TLineChars* chars)
{
    breaks.clear();
    if (width < 1)
        width = 1;
    int w = 0;
    int col = 0;
    int b = 0;
    int cb = 0;
    bool afterBlank = false;
    for (int i = 0; i < length; ++i) {
        if (IsTrail(chars, i))
            continue;
        if (afterBlank) {
            b = i;
            cb = col;
            afterBlank = false;
        }
        const char c = text[i];
        const int advance = c == '\t' ? tabs.TabStopWidth(col) : Cells(chars, i);
        w += advance;
        col += advance;
        if (c == ' ' || c == '\t')
            afterBlank = true;
        if (w >= width) {
            if ((breaks.empty() && b == 0) || (!breaks.empty() && b == breaks.back())) {
                b = i;
                // The character that reached the width starts the next row; of a wide one the
                // cells past the first count there, so that its row stays inside the width.
                cb = c == '\t' ? col : col - (advance - 1);
            }
            if (b > 0 && (breaks.empty() || b > breaks.back()))
                breaks.push_back(b);
            w = col - cb;
        }
    }
}
