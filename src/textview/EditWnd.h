// The message editor view: the text view with editing. It keeps all of CTextWnd's display,
// navigation and selection and adds typing (Unicode from key and input-method events, mapped to
// the display code page), Enter with quote continuation and auto indent, Tab and block indent,
// Backspace, Delete with the quote-aware join, the clipboard and the primary selection, undo and
// redo through the buffer's groups, the context menu, and the entry points of find and replace.
//
// The editor frame owns the buffer, attaches it, applies the editor settings and routes its Edit
// commands here (OnCommand / OnUpdateCommand). Every change goes through the buffer with undo
// records; every editing path first asks CanEdit and does nothing when it says no.
#pragma once

#include <functional>

#include <QClipboard>
#include <QPointer>
#include <string>
#include <string_view>

#include "framework/CommandTarget.h"
#include "textview/SearchDialogs.h"
#include "textview/TextWnd.h"

class QInputMethodEvent;
class TTextReplOpts;

/// The editor's Edit commands, by the ids the menus and key bindings use. Stored with the key
/// bindings; never renumber.
namespace editcmd {
constexpr unsigned kCopy = 57634;
constexpr unsigned kCut = 57635;
constexpr unsigned kFind = 57636;
constexpr unsigned kPaste = 57637;
constexpr unsigned kFindNext = 57640;
constexpr unsigned kReplace = 57641;
constexpr unsigned kSelectAll = 57642;
constexpr unsigned kUndo = 57643;
constexpr unsigned kRedo = 57644;
}  // namespace editcmd

class QMenu;

class CEditWnd : public CTextWnd, public framework::CCommandTarget {
    Q_OBJECT
public:
    /// An editor with the view's defaults, auto indent and replace tabs off.
    explicit CEditWnd(QWidget* parent = nullptr);
    /// An editor with the editor settings (`AutoIndent` and `ReplaceTabs` included) and colours.
    CEditWnd(const TEditorSettings& editor, const std::array<TColorRef, kEditColorCount>& colours,
             QWidget* parent = nullptr);
    ~CEditWnd() override;

    /// The view's settings (CTextWnd::ApplyEditorSettings), then auto indent and replace tabs.
    void ApplyEditorSettings(const TEditorSettings& editor);
    void SetAutoIndent(bool on) { m_autoIndent = on; }
    bool AutoIndent() const { return m_autoIndent; }
    /// Block indent puts tab-size spaces instead of a tab in front of each line.
    void SetReplaceTabs(bool on) { m_replaceTabs = on; }
    bool ReplaceTabs() const { return m_replaceTabs; }

    /// True when a buffer is attached and it is not read-only.
    virtual bool CanEdit() const;

    // ---- The whole text ----
    /// Replaces the text with `text` (bytes of the display code page, lines separated by "\r\n" or
    /// a lone "\r"). The loaded text cannot be undone; the caret goes to the start and the buffer
    /// counts as not modified. Does nothing without a buffer.
    void SetText(std::string_view text);
    /// The text, lines joined with "\r\n", none after the last; "" without a buffer.
    std::string Text() const;
    /// The buffer's modified flag (false without a buffer).
    bool IsModified() const;
    void SetModified(bool modified);

    // ---- Editing ----
    /// Deletes the selection, leaving the caret at its first end; false when nothing is selected.
    bool DeleteSelection();
    /// Replaces the selection (or inserts at the caret) with `text` and leaves the new text
    /// selected, caret at its end. The deletion and the insertion are separate undo steps.
    void InsertString(const std::string& text);
    /// Length in bytes of the text InsertString placed last.
    int LastInsertLength() const { return m_lastInsertLength; }
    /// Inserts `text` (display code page bytes, "\r\n" between lines) in place of the selection or
    /// at the caret as one undo step, caret after it, nothing selected: how templates and macros
    /// put text in.
    void InsertTextAtCaret(const std::string& text);
    /// The text an input method is composing at the caret (shown, not yet in the buffer).
    const QString& PreeditText() const { return m_preedit; }
    /// Types the characters of `text` one by one as the keyboard does. A character without a byte
    /// in the display code page is refused with a beep and not stored; control characters are
    /// ignored. Returns the number of characters refused.
    int TypeText(const QString& text);

    // ---- Clipboard, undo ----
    void Cut();
    /// Inserts the clipboard's text in place of the selection or at the caret, one undo step.
    /// Text that did not come from this view gets the CLIPBOARD_BEGIN and CLIPBOARD_END texts
    /// around it when the view shows CP866.
    void Paste();
    /// The same from the primary selection at `pos` (the middle button); false when the
    /// platform has no primary selection or it holds no text.
    bool PasteSelectionAt(TextPos pos);
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;

    // ---- Find and replace ----
    /// Replaces the next match of the replace options from the caret (all = false; reports
    /// TEXTNOTFOUND when there is none) or every match from the caret on (all = true; silent).
    /// Returns the number of replacements.
    int ReplaceNext(bool all);
    /// The same with the given options.
    int ReplaceNext(const TTextReplOpts& options, bool all);
    /// Opens (or brings forward) the modeless find dialog, owned by the view's top-level window.
    void ShowFindDialog();
    /// Find next when a search was made in this run, else the find dialog.
    void FindNextOrAsk();
    /// Opens (or brings forward) the modeless replace dialog.
    void ShowReplaceDialog();
    /// The open dialogs, or null.
    CSearchDialog* FindDialog() const;
    CReplaceDialog* ReplaceDialog() const;

    // ---- Status ----
    /// The byte at the caret (in UTF-8 text the character, its code point); 10 at the end of a line
    /// that is not the last; 0 at the end of text.
    unsigned CharCodeAtCaret() const;

    // ---- Commands ----
    /// The Edit commands (editcmd): undo, redo, cut, copy, paste, select all, find, find next,
    /// replace. True when the id is one of them.
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;

    void OnBufferChanged(TextBufferView* source, const CUpdateContext* context, uint32_t flags,
                         int line) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    /// Puts entries of its own at the top of the context menu, for the text position clicked
    /// (spelling suggestions); they carry out themselves when chosen.
    using ContextMenuHook = std::function<void(QMenu& menu, TextPos pos)>;
    void SetContextMenuHook(ContextMenuHook hook) { m_contextMenuHook = std::move(hook); }

signals:
    /// The caret moved or the byte under it changed: its position and CharCodeAtCaret.
    void caretChanged(TextPos caret, unsigned charCode);
    /// The text changed (typing, editing, undo, redo, loading).
    void textChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void CaretPlaced() override;

private:
    void InitEditor();
    /// One typed byte of the display code page: Enter (13) or a printable byte.
    void TypeByte(unsigned char byte);
    /// Puts the bytes of one typed character in place of the selection or at the caret.
    void TypeBytes(const std::string& bytes);
    void OnEnter();
    void OnTab();
    void OnBackspace();
    void OnDelete();
    /// Puts the caret, the anchor and an empty selection at `pos` and scrolls it into view.
    void CollapseTo(TextPos pos);
    /// Inserts `text` at `pos` with this view as the source; the position after it.
    TextPos InsertAt(TextPos pos, const std::string& text);
    void DeleteRange(TextPos first, TextPos last);
    /// The selection deleted (when there is one) and `text` inserted at its place, one undo step.
    void ReplaceSelectionWith(const std::string& text);
    void PasteFrom(QClipboard::Mode mode);

    QString m_preedit;  // what an input method is composing, drawn at the caret until committed
    bool m_autoIndent = false;
    bool m_replaceTabs = false;
    int m_lastInsertLength = 0;
    TextPos m_reportedCaret{-1, -1};
    unsigned m_reportedCode = ~0u;
    QPointer<CSearchDialog> m_findDialog;
    QPointer<CReplaceDialog> m_replaceDialog;
    ContextMenuHook m_contextMenuHook;
};
