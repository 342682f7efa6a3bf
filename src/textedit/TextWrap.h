// How the text views lay a line out in character cells: tab expansion, the bytes that are drawn for
// a stretch of a line (with the optional tab and space marks), the soft-wrap break points, and the
// character classes that word moves and the quote test use. Nothing here knows fonts or pixels; the
// views multiply cells by their character width.
//
// Characters and bytes. A line is bytes of the display code page. The code pages are single-byte,
// but a view may lay out a multibyte text (UTF-8): it then passes a `TLineChars` that marks the
// continuation bytes of a character (combining marks included) and gives the cells each character
// takes (two for a wide East Asian one). A continuation byte takes no cell, is never a break point
// and is copied to the drawn bytes behind its lead byte, so each character becomes its cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Ascii.h"
#include "textedit/TextCodePage.h"

/// A word character of the text views: the ten digits, the 52 Latin letters and the 66 Russian
/// letters (Ё and ё included) of the code page.
bool IsWordChar(unsigned char c, TextCodePage cp);
/// The blanks between words of the text views: space, tab, CR or LF.
inline bool IsBlankChar(unsigned char c) { return platform::IsSpaceOrLineEnd(char(c)); }

/// Marks the continuation bytes of multibyte characters in one line. Without one every byte is a
/// character of its own.
class TLineChars {
public:
    virtual ~TLineChars() = default;
    /// True when byte `i` of the line continues the character that starts before it.
    virtual bool IsTrailByte(int i) const = 0;
    /// Cells of the character that starts at byte `i` (not a tab): 1, or 2 for a wide one.
    virtual int Cells(int) const { return 1; }
};

/// The tab rule and the marks of a view.
struct TTabLayout {
    int tabSize = 8;          ///< columns per tab; values below 1 count as 1
    bool equalTabs = false;   ///< every tab is tabSize columns, instead of reaching the next stop
    bool showTabs = false;    ///< draw the tab and space marks
    bool useDos = false;      ///< the marks are those of CP866 instead of CP1251
    bool utf8 = false;        ///< the text and so the marks are UTF-8

    int TabSize() const { return tabSize < 1 ? 1 : tabSize; }
    /// Columns a tab takes when it starts at `column`.
    int TabWidth(int column) const { return equalTabs ? TabSize() : TabSize() - column % TabSize(); }
    /// Columns a tab takes for the wrap rule, which always uses tab stops.
    int TabStopWidth(int column) const { return TabSize() - column % TabSize(); }
    unsigned char TabMark() const { return useDos ? 0xFD : 0xBB; }
    unsigned char SpaceMark() const { return useDos ? 0xFA : 0x95; }
    /// The marks as drawn bytes of the text's own encoding.
    std::string_view TabMarkBytes() const;
    std::string_view SpaceMarkBytes() const;
};

/// Display column reached after the first `end` bytes of the line (tabs expanded by the tab rule).
int DisplayColumnAt(const char* text, int length, int end, const TTabLayout& tabs,
                    const TLineChars* chars = nullptr);
/// Display width of the whole line.
inline int DisplayWidth(const char* text, int length, const TTabLayout& tabs,
                        const TLineChars* chars = nullptr)
{
    return DisplayColumnAt(text, length, length, tabs, chars);
}

/// The bytes to draw for the `count` bytes of the line from `from`: each tab becomes the cells the
/// tab rule gives it (with show tabs on its first cell is the tab mark), each space the space mark
/// when show tabs is on, every other byte itself. Tab stops are counted from the line's start.
std::string ExpandTabsForDisplay(const char* text, int length, int from, int count,
                                 const TTabLayout& tabs, const TLineChars* chars = nullptr);
/// As above when the display column at `from` is already known: appends to `out` and returns the
/// column after the stretch. A line is drawn stretch by stretch with this without walking it again
/// from its start for every stretch.
int ExpandTabsFrom(const char* text, int from, int count, int startColumn, const TTabLayout& tabs,
                   const TLineChars* chars, std::string& out);

/// The soft-wrap break points of a line for rows of `width` columns: the indexes at which the
/// second, third ... row start, in increasing order (none for a line that fits, and none for an
/// empty line). A row ends before the word that crossed the width; a word longer than the width is
/// cut at the character that reaches it. Tabs take the width of the tab stops whatever the equal
/// tabs setting. A width below 1 counts as 1.
void ComputeRowBreaks(const char* text, int length, int width, const TTabLayout& tabs,
                      std::vector<int>& breaks, const TLineChars* chars = nullptr);
