// The text of one message while it is shown or edited: an array of lines, an undo history with
// grouping, and the views attached to it. Every change is one of two primitives (insert a string at
// a position, delete a range); each is announced to the attached views with an edit context that
// lets a view carry its own positions (caret, selection, top line) across the change.
//
// The buffer stores bytes in the user's code page, one record per line, and never stores the
// line-end characters themselves. It knows nothing of messages, kludges or colours.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/// A position in a text buffer: byte index in the line, then line index, both from 0. A character
/// index equal to the line's length is the end of that line.
struct TextPos {
    int32_t x = 0;  ///< character (byte) index
    int32_t y = 0;  ///< line index

    TextPos() = default;
    TextPos(int32_t ch, int32_t line) : x(ch), y(line) {}
    friend bool operator==(const TextPos&, const TextPos&) = default;
    friend bool operator<(const TextPos& a, const TextPos& b)
    {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    }
};

/// One line of the buffer. The record owns its bytes; the buffer allocates and frees them.
struct SLineInfo {
    char* text = nullptr;  ///< the line's bytes, not terminated
    int length = 0;        ///< bytes in use
    int capacity = 0;      ///< bytes allocated: always a multiple of 16
    uint32_t flags = 0;    ///< per-line flag word; 0 when created, only read by views
};

/// The text of an undo record. An empty text takes no storage, a single byte (most records come
/// from one typed character) lives inside the slot, anything longer is a terminated heap copy.
class UndoText {
public:
    UndoText() = default;
    explicit UndoText(const std::string& text) { Assign(text.data(), text.size()); }
    UndoText(const char* text, size_t n) { Assign(text, n); }
    ~UndoText() { Release(); }
    UndoText(UndoText&& other) noexcept;
    UndoText& operator=(UndoText&& other) noexcept;
    UndoText(const UndoText&) = delete;
    UndoText& operator=(const UndoText&) = delete;

    const char* Data() const { return m_length > 1 ? m_heap : &m_inline; }
    size_t Length() const { return m_length; }
    std::string Str() const { return std::string(Data(), m_length); }
    /// True when the text took a heap allocation (only texts of two bytes or more do).
    bool IsOnHeap() const { return m_length > 1; }

private:
    void Assign(const char* text, size_t n);
    void Release();

    size_t m_length = 0;
    union {
        char* m_heap;
        char m_inline;
    };
};

enum : uint32_t {
    UR_INSERT = 0x0001,      ///< the record describes an insertion, otherwise a deletion
    UR_GROUPSTART = 0x0100,  ///< the record is the first of an undo group
};

struct SUndoRecord {
    uint32_t flags = 0;
    TextPos start;  ///< where the inserted or deleted text began
    TextPos end;    ///< just after its last byte
    UndoText text;  ///< the text, line breaks written as "\r\n"
};

/// Flags of a change notice.
enum : uint32_t {
    UF_WIDTH = 0x0001,       ///< the longest line may have changed
    UF_LINECOUNT = 0x0002,   ///< the number of lines changed
    UF_SINGLELINE = 0x0100,  ///< only the line named in the notice changed
    UF_RESET = 0x1000,       ///< the whole buffer was reset; no context is given
};

/// Carries a remembered position across one change. Lives only while the views are notified.
class CUpdateContext {
public:
    virtual ~CUpdateContext() = default;
    virtual void AdjustPosition(TextPos& pos) const = 0;
};

class CInsertContext : public CUpdateContext {
public:
    CInsertContext(TextPos s, TextPos e) : start(s), end(e) {}
    void AdjustPosition(TextPos& pos) const override;
    TextPos start;
    TextPos end;
};

class CDeleteContext : public CUpdateContext {
public:
    CDeleteContext(TextPos s, TextPos e) : start(s), end(e) {}
    void AdjustPosition(TextPos& pos) const override;
    TextPos start;
    TextPos end;
};

/// What a view of a buffer implements to hear of its changes.
class TextBufferView {
public:
    virtual ~TextBufferView() = default;
    /// `source` is the view that caused the change or null; `context` is null for UF_RESET;
    /// `line` is the first line touched (-1 for a reset).
    virtual void OnBufferChanged(TextBufferView* source, const CUpdateContext* context,
                                 uint32_t flags, int line) = 0;
};

class CTextBuffer {
public:
    static constexpr int kUndoCapacity = 1024;  ///< most undo records kept (records, not groups)

    CTextBuffer() = default;
    virtual ~CTextBuffer();
    CTextBuffer(const CTextBuffer&) = delete;
    CTextBuffer& operator=(const CTextBuffer&) = delete;

    // Text access. Line and character indexes must be valid; views clamp what they pass.
    int GetLineCount() const { return int(m_lines.size()); }
    int GetLineLength(int line) const { return m_lines[size_t(line)].length; }
    /// The line's bytes, not terminated; valid until the next change.
    const char* LineText(int line) const { return m_lines[size_t(line)].text; }
    uint32_t GetLineFlags(int line) const { return m_lines[size_t(line)].flags; }
    /// The storage record of a line, for inspection.
    const SLineInfo& LineInfo(int line) const { return m_lines[size_t(line)]; }
    /// Copies the range into `out`, lines joined by `separator` ("\r\n" when null).
    void GetText(int startLine, int startChar, int endLine, int endChar, std::string& out,
                 const char* separator = nullptr) const;
    /// True when byte `ch` of `line` continues the character that starts before it. Only a UTF-8
    /// buffer has such bytes: the continuation bytes of a sequence, and the combining marks that
    /// follow a character (drawn over it, so caret and selection step over them with it). A
    /// malformed byte is a character of its own.
    bool IsTrailByte(int line, int ch) const;
    /// Character cells of the character that starts at byte `ch` of `line`: 2 for a wide East
    /// Asian character of a UTF-8 buffer, else 1.
    int CharCells(int line, int ch) const;
    /// The buffer's text is UTF-8 (a message written in it) instead of a single-byte code page.
    bool IsUtf8() const { return m_utf8; }
    /// Says how the bytes are to be read; set it before the text goes in, as the views lay the
    /// text out by it.
    void SetUtf8(bool utf8) { m_utf8 = utf8; }

    bool IsInitialised() const { return m_initialised; }
    bool IsModified() const { return m_modified; }
    bool IsReadOnly() const { return m_readOnly; }
    virtual void SetModified(bool modified) { m_modified = modified; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    /// End of the last insertion or start of the last deletion; (-1, -1) when there is none.
    TextPos LastChange() const { return m_lastChange; }

    // Changes. Both return false, record nothing and notify no one when the buffer is read-only.
    /// Inserts the terminated string `text` at (ch, line); reports the position just after it.
    /// "\r\n" and a lone "\r" break lines; a lone "\n" is stored as an ordinary byte.
    bool InsertText(TextBufferView* source, int line, int ch, const char* text, int& endLine,
                    int& endChar);
    /// Deletes the range; the start must not lie after the end.
    bool DeleteText(TextBufferView* source, int startLine, int startChar, int endLine, int endChar);

    // Undo.
    bool CanUndo() const { return m_undoPos > 0; }
    bool CanRedo() const { return m_undoPos < int(m_undo.size()); }
    /// Undoes one whole group and gives the caret's place. False, with nothing changed, when there
    /// is nothing to undo (or the buffer is read-only).
    bool Undo(TextPos& caret);
    bool Redo(TextPos& caret);
    /// Brackets several changes into one undo step; `mergeWithPrevious` continues the last group.
    void OpenUndoGroup(bool mergeWithPrevious);
    void CloseUndoGroup(TextBufferView* source);
    void ClearUndo();
    int UndoRecordCount() const { return int(m_undo.size()); }
    int UndoPosition() const { return m_undoPos; }
    const SUndoRecord& UndoRecord(int i) const { return m_undo[size_t(i)]; }

    // Life cycle and views.
    /// One empty line, no history, not modified; every view gets a UF_RESET notice.
    void ResetToEmpty();
    /// Frees every line and record and leaves the buffer empty and uninitialised. Views are not told.
    void ClearAll();
    void AttachView(TextBufferView* view) { m_views.push_back(view); }
    void DetachView(TextBufferView* view);
    void NotifyViews(TextBufferView* source, const CUpdateContext* context, uint32_t flags, int line);

private:
    bool InsertRaw(TextBufferView* source, TextPos pos, const char* text, size_t n, TextPos& end);
    bool DeleteRaw(TextBufferView* source, TextPos start, TextPos end);
    void PushUndoRecord(bool isInsert, TextPos start, TextPos end, std::string text);
    void UpdateModifiedAfterUndo();

    bool m_initialised = false;
    bool m_readOnly = false;
    bool m_utf8 = false;
    bool m_modified = false;
    std::vector<SLineInfo> m_lines;
    std::deque<SUndoRecord> m_undo;
    int m_undoPos = 0;
    int m_savedPos = 0;
    bool m_inGroup = false;
    bool m_groupStartPending = false;
    TextPos m_lastChange{-1, -1};
    std::vector<TextBufferView*> m_views;
};
