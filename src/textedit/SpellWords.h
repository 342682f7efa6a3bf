// The words of a message line that spelling looks at. Lines of the kinds the views colour as a
// whole (kludges and SEEN-BY, quotes, tearline, tagline, origin) are not checked; in the other
// lines, addresses (FidoNet addresses, e-mail addresses, links) and words joined to digits are
// passed over, and so are one-letter words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textedit/TextCodePage.h"

/// One word: its place in the line in characters (code points of the UTF-8 text) and its text.
struct TSpellWord {
    int start = 0;   ///< index of its first character
    int length = 0;  ///< in characters
    std::string text;  ///< UTF-8
    friend bool operator==(const TSpellWord&, const TSpellWord&) = default;
};

/// Whether a line (its bytes as the view holds them, in `cp`) is one spelling skips as a whole.
bool SkipsSpelling(const char* text, int length, TextCodePage cp);

/// The words to check in `utf8`, one line of text, in order. Letters are those of the Latin and
/// Cyrillic alphabets; an apostrophe between two Latin letters belongs to the word.
std::vector<TSpellWord> FindSpellWords(std::string_view utf8);
