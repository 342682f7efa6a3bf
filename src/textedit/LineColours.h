// The colour classes of a FidoNet message line as the text views paint it: a whole line is a
// kludge, origin, tagline, tearline or quote line, or it is plain text in which emphasis marks such
// as *word* or /* ... */ pick out stretches. The views turn classes into colours with the table of
// the settings ("Edit1" ... "Edit21"), class n taking entry n.
//
// The quote test here is also what the editor's Enter key uses to continue a quote.
#pragma once

#include <cstdint>
#include <vector>

#include "textedit/TextCodePage.h"

/// The 21 colour classes, numbered as the settings' colour table is. Stored in the settings file
/// by number; never renumber.
enum class ColourClass : uint8_t {
    Void = 0,                ///< right of a line's end and below the last line
    Background = 1,          ///< behind characters
    Text = 2,                ///< plain text
    SelectedBackground = 3,  ///< behind selected characters and the selected line end
    SelectedText = 4,
    QuoteOdd = 5,            ///< quote of odd depth
    QuoteEven = 6,           ///< quote of even depth
    Tearline = 7,
    Tagline = 8,
    Origin = 9,
    MarkStar = 10,               ///< * *
    MarkHash = 11,               ///< # #
    MarkUnderscore = 12,         ///< _ _
    MarkComment = 13,            ///< /* */
    MarkHashUnderscore = 14,     ///< #_ _#
    MarkHashStar = 15,           ///< #* *#
    MarkSlash = 16,              ///< / /
    MarkStarUnderscore = 17,     ///< *_ _*
    MarkSlashUnderscore = 18,    ///< /_ _/
    MarkHashSlash = 19,          ///< #/ /#
    Kludge = 20,                 ///< kludge and SEEN-BY lines
};

inline constexpr int kColourClassCount = 21;

/// A stretch of a line in one class: it runs from `start` to the next block's start or to the
/// line's end.
struct TColourBlock {
    int start = 0;
    ColourClass cls = ColourClass::Text;
    friend bool operator==(const TColourBlock&, const TColourBlock&) = default;
};

/// The quote prefix of a line: the index of the last greater-than sign of the prefix, or -1 when
/// the line is no quote. Only the first 15 bytes count; before the first greater-than sign there
/// may be only blanks, word characters of the code page and the bytes "!@#$%^&*".
int FindQuotePrefix(const char* text, int length, TextCodePage cp);

/// The class a whole line takes by its start (kludge, origin, tagline, tearline, quote), or Text
/// for a plain line.
ColourClass LineClass(const char* text, int length, TextCodePage cp);

/// The colour blocks of a line, in increasing start order, the first at 0, no two neighbours of the
/// same class. A plain line gets the emphasis scan; every other class colours the whole line. An empty line gives one Text block.
void FindColourBlocks(const char* text, int length, TextCodePage cp,
                      std::vector<TColourBlock>& blocks);
