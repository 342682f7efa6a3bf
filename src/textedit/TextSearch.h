// Find and replace over a text buffer: the two option records the editor remembers between runs,
// the search from a position forward (plain text or the pattern language, with or without case,
// matches allowed to span lines), and the find-next and replace-next steps over a caret and a
// selection that the editor view performs. The dialogs and the view itself live above this layer.
//
// Two quirks of FidoNet text are part of the search: the byte 0x8D (the soft line break of FidoNet
// texts, and the capital Cyrillic EN of CP866) is taken as the Latin H in pattern and text alike,
// and with `UseDos` on the pattern, typed in CP1251, is first converted to CP866.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ProfileFile.h"
#include "textedit/Regex.h"
#include "textedit/TextBuffer.h"
#include "textedit/TextCodePage.h"


/// The options of the last search.
class TTextSearchOpts {
public:
    static constexpr size_t kMaxTextLength = 255;  ///< longest text read back

    virtual ~TTextSearchOpts() = default;
    /// Reads `UseRegexp`, `CaseSense` and `Text` (at most 255 bytes) from the section.
    virtual void Load(const platform::ProfileFile& file, std::string_view section);
    /// Writes the same keys, the flags as 0 or 1.
    virtual void Save(platform::ProfileFile& file, std::string_view section) const;

    bool useRegexp = false;
    bool caseSensitive = false;
    std::string text;
};

/// The options of the last replacement: the search fields and the replacement text.
class TTextReplOpts : public TTextSearchOpts {
public:
    /// The search fields from the same section, then `Replace`.
    void Load(const platform::ProfileFile& file, std::string_view section) override;
    void Save(platform::ProfileFile& file, std::string_view section) const override;

    std::string replacement;
};

/// A plain-text search prepared once for many texts: the message search runs one over every
/// message of an area. Two bytes compare equal when their keys are equal.
class TTextFinder {
public:
    /// Without case sensitivity the keys are the upper case in `codePage`, with it the bytes.
    TTextFinder(std::string_view pattern, bool caseSensitive, TextCodePage codePage);
    /// Keys from `key` (256 entries, kept by pointer); `codePage` only helps to guess which
    /// letters are rare in text.
    TTextFinder(std::string_view pattern, const unsigned char* key, TextCodePage codePage);

    /// Offset of the first occurrence in `text`; an empty pattern occurs at 0.
    std::optional<size_t> Find(std::string_view text) const;
    /// The same over raw bytes: the first occurrence, or null.
    const unsigned char* Find(const unsigned char* text, size_t length) const;

private:
    bool Matches(const unsigned char* at) const;

    std::string m_pat;            // the pattern's keys
    const unsigned char* m_key;   // null: the bytes themselves
    size_t m_rare = 0;            // offset of the pattern's rarest byte before its last
    // The text bytes whose key is that of the rarest byte (0-3) and of the last (4-7), each
    // repeated 16 times for the block scan; a set of fewer than four repeats its first byte.
    alignas(16) unsigned char m_sets[8][16] = {};
    int m_width = 0;              // 1, 2 or 4 bytes of each set compared; 0: no block scan
};

/// Offset of the first occurrence of `pattern` in `text`; without case sensitivity both sides are
/// upper-cased in `codePage` first. An empty pattern occurs at 0.
std::optional<size_t> FindSubstring(std::string_view text, std::string_view pattern, bool caseSensitive,
                                    TextCodePage codePage = TextCodePage::Cp1251);

/// Finds the first match at or after `pos` (a line break inside a match counts as one byte of
/// `length`). On success `pos` is the match start; otherwise it is left alone. An empty search
/// text finds nothing; a pattern that does not compile is searched as plain text. `useDos` tells
/// that the buffer holds CP866 text and the option text is CP1251. A regular-expression search
/// that runs out of its step budget finds nothing.
bool SearchBuffer(const CTextBuffer& buffer, const TTextSearchOpts& options, TextPos& pos, int& length,
                  bool useDos, RegexBudget* budget = nullptr);

/// The position `count` bytes after `from`, a line break counting as one; stops at the buffer's end.
TextPos AdvancePosition(const CTextBuffer& buffer, TextPos from, int count);

/// A selection: from `anchor` to `caret`, in either order.
struct TextSelection {
    TextPos anchor;
    TextPos caret;
};

/// Find next: searches from the caret. On success the match becomes the selection with the caret
/// at its end, so the next call continues after it; on failure nothing moves and false comes back
/// (the view then reports that the text was not found).
bool FindNextInBuffer(const CTextBuffer& buffer, const TTextSearchOpts& options, TextSelection& selection,
                      bool useDos);

/// Replace next (`all` false) or replace all from the caret on (`all` true). Each replacement
/// deletes the match and inserts the replacement text (converted to CP866 with `useDos`), each its
/// own undo step, and leaves the inserted text selected with the caret at its end. Replace all
/// stops at the first empty match. Returns the number of replacements made; 0 from a single
/// replacement means the text was not found. A read-only buffer stops it at once.
int ReplaceNextInBuffer(CTextBuffer& buffer, const TTextReplOpts& options, TextSelection& selection,
                        bool all, bool useDos, TextBufferView* source = nullptr);
