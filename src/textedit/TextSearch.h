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
