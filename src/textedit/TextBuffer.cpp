// The line store, the two change primitives and the undo history of CTextBuffer.
//
// Undo model. The records form one array, oldest first; the undo position counts the records that
// are applied. A group is a run of records whose first carries UR_GROUPSTART. Undo walks back over
// one group, redo forward over one. Invariants:
//  (1) Records at and after the undo position are the redo tail; a new record drops them first.
//  (2) At most kUndoCapacity records are kept: before a record is added at capacity, the oldest
//      whole group goes.
//  (3) The saved position is the undo position at which the text counts as unmodified. It moves
//      down with records dropped from the front, and is -1 once the state it marks is gone.

#include "textedit/TextBuffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>
#include <utility>

#include "charset/Utf8.h"

namespace {

int CapacityFor(int length) { return (length / 16 + 1) * 16; }

SLineInfo MakeLine(const char* bytes, int length)
{
    SLineInfo line;
    line.capacity = CapacityFor(length);
    line.text = new char[size_t(line.capacity)];
    if (length > 0)
        std::memcpy(line.text, bytes, size_t(length));
    line.length = length;
    return line;
}

void FreeLine(SLineInfo& line)
{
    delete[] line.text;
    line.text = nullptr;
    line.length = line.capacity = 0;
}

// A line that reaches its capacity moves to new storage, so the capacity always stays above the
// length and growing a line by one byte at a time reallocates only every 16 bytes.
void AppendToLine(SLineInfo& line, const char* bytes, int n)
{
    if (n <= 0)
        return;
    if (line.length + n >= line.capacity) {
        int capacity = CapacityFor(line.length + n);
        char* text = new char[size_t(capacity)];
        if (line.length > 0)
            std::memcpy(text, line.text, size_t(line.length));
        delete[] line.text;
        line.text = text;
        line.capacity = capacity;
    }
    std::memcpy(line.text + line.length, bytes, size_t(n));
    line.length += n;
}

}  // namespace

// ---- UndoText ----

void UndoText::Assign(const char* text, size_t n)
{
    m_length = n;
    if (n == 1) {
        m_inline = text[0];
    } else if (n > 1) {
        m_heap = new char[n + 1];
        std::memcpy(m_heap, text, n);
        m_heap[n] = '\0';
    } else {
        m_inline = '\0';
    }
}

void UndoText::Release()
{
    if (m_length > 1)
        delete[] m_heap;
    m_length = 0;
    m_inline = '\0';
}

UndoText::UndoText(UndoText&& other) noexcept : m_length(other.m_length)
{
    if (m_length > 1)
        m_heap = other.m_heap;
    else
        m_inline = other.m_inline;
    other.m_length = 0;
    other.m_inline = '\0';
}

UndoText& UndoText::operator=(UndoText&& other) noexcept
{
    if (this != &other) {
        Release();
        m_length = other.m_length;
        if (m_length > 1)
            m_heap = other.m_heap;
        else
            m_inline = other.m_inline;
        other.m_length = 0;
        other.m_inline = '\0';
    }
    return *this;
}

// ---- Edit contexts ----

void CInsertContext::AdjustPosition(TextPos& p) const
{
    if (p.y < start.y)
        return;
    if (p.y > start.y) {
        p.y += end.y - start.y;
    } else if (p.x > start.x) {
        p.y += end.y - start.y;
        p.x = end.x + (p.x - start.x);
    }
}

void CDeleteContext::AdjustPosition(TextPos& p) const
{
    if (p.y < start.y)
        return;
    if (p.y > end.y)
        p.y = start.y + (p.y - end.y);
    else if (p.y == end.y && p.x >= end.x)
        p = TextPos(start.x + (p.x - end.x), start.y);
    else if (p.y == start.y)
        p.x = std::min(p.x, start.x);
    else
        p = start;
}

// ---- CTextBuffer ----

CTextBuffer::~CTextBuffer() { ClearAll(); }

void CTextBuffer::GetText(int startLine, int startChar, int endLine, int endChar, std::string& out,
                          const char* separator) const
{
    out.clear();
    if (separator == nullptr)
        separator = "\r\n";
    const size_t sepLen = std::strlen(separator);
    if (startLine == endLine) {
        const SLineInfo& l = m_lines[size_t(startLine)];
        if (endChar > startChar)
            out.assign(l.text + startChar, size_t(endChar - startChar));
        return;
    }
    size_t total = 0;
    for (int i = startLine; i <= endLine; ++i)
        total += size_t(m_lines[size_t(i)].length) + sepLen;
    out.reserve(total);
    const SLineInfo& first = m_lines[size_t(startLine)];
    out.append(first.text + startChar, size_t(first.length - startChar));
    for (int i = startLine + 1; i <= endLine; ++i) {
        const SLineInfo& l = m_lines[size_t(i)];
        out.append(separator, sepLen);
        out.append(l.text, size_t(i == endLine ? endChar : l.length));
    }
    out.shrink_to_fit();
}

namespace {

// The start of the well-formed UTF-8 sequence that byte `i` belongs to; `i` itself for a lead
// byte, an ASCII byte or a malformed byte.
int SequenceStart(const char* text, int length, int i)
{
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
        return i;
    const std::string_view line(text, size_t(length));
    for (int j = i - 1; j >= 0 && j >= i - 3; --j) {
        if ((static_cast<unsigned char>(text[j]) & 0xC0) == 0x80)
            continue;
        size_t n = 1;
        charset::Utf8CharAt(line, size_t(j), &n);
        return j + int(n) > i ? j : i;
    }
    return i;
}

}  // namespace

bool CTextBuffer::IsTrailByte(int line, int ch) const
{
    if (!m_utf8 || line < 0 || line >= GetLineCount())
        return false;
    const SLineInfo& l = m_lines[size_t(line)];
    if (ch <= 0 || ch >= l.length)
        return false;
    if (SequenceStart(l.text, l.length, ch) != ch)
        return true;
    return charset::IsCombiningChar(charset::Utf8CharAt(std::string_view(l.text, size_t(l.length)), size_t(ch), nullptr));
}

int CTextBuffer::CharCells(int line, int ch) const
{
    if (!m_utf8 || line < 0 || line >= GetLineCount())
        return 1;
    const SLineInfo& l = m_lines[size_t(line)];
    if (ch < 0 || ch >= l.length || static_cast<unsigned char>(l.text[ch]) < 0x80)
        return 1;
    return charset::CharCells(charset::Utf8CharAt(std::string_view(l.text, size_t(l.length)), size_t(ch), nullptr));
}

bool CTextBuffer::InsertRaw(TextBufferView* source, TextPos pos, const char* text, size_t n,
                            TextPos& end)
{
    if (m_readOnly)
        return false;
    SLineInfo& target = m_lines[size_t(pos.y)];
    std::string tail(target.text + pos.x, size_t(target.length - pos.x));
    target.length = pos.x;

    // Pieces end at CR; CR LF is one break, a lone LF is an ordinary byte.
    std::vector<SLineInfo> added;
    size_t i = 0;
    size_t pieceStart = 0;
    bool first = true;
    while (true) {
        size_t j = i;
        while (j < n && text[j] != '\r')
            ++j;
        const char* piece = text + pieceStart;
        int pieceLen = int(j - pieceStart);
        if (first) {
            AppendToLine(m_lines[size_t(pos.y)], piece, pieceLen);
            first = false;
        } else {
            added.push_back(MakeLine(piece, pieceLen));
        }
        if (j >= n)
            break;
        i = j + 1;
        if (i < n && text[i] == '\n')
            ++i;
        pieceStart = i;
    }

    const int newLines = int(added.size());
    if (newLines > 0)
        m_lines.insert(m_lines.begin() + pos.y + 1, added.begin(), added.end());
    SLineInfo& last = m_lines[size_t(pos.y + newLines)];
    end = TextPos(last.length, pos.y + newLines);
    AppendToLine(last, tail.data(), int(tail.size()));

    CInsertContext context(pos, end);
    NotifyViews(source, &context, newLines > 0 ? uint32_t(UF_WIDTH | UF_LINECOUNT) : uint32_t(UF_SINGLELINE | UF_WIDTH),
                pos.y);
    if (!m_modified)
        SetModified(true);
    m_lastChange = end;
    return true;
}

bool CTextBuffer::DeleteRaw(TextBufferView* source, TextPos start, TextPos end)
{
    if (m_readOnly)
        return false;
    uint32_t flags;
    SLineInfo& first = m_lines[size_t(start.y)];
    if (start.y == end.y) {
        std::memmove(first.text + start.x, first.text + end.x, size_t(first.length - end.x));
        first.length -= end.x - start.x;
        flags = UF_SINGLELINE | UF_WIDTH;
    } else {
        const SLineInfo& endLine = m_lines[size_t(end.y)];
        std::string tail(endLine.text + end.x, size_t(endLine.length - end.x));
        for (int i = start.y + 1; i <= end.y; ++i)
            FreeLine(m_lines[size_t(i)]);
        m_lines.erase(m_lines.begin() + start.y + 1, m_lines.begin() + end.y + 1);
        SLineInfo& line = m_lines[size_t(start.y)];
        line.length = start.x;
        AppendToLine(line, tail.data(), int(tail.size()));
        flags = UF_WIDTH | UF_LINECOUNT;
    }
    CDeleteContext context(start, end);
    NotifyViews(source, &context, flags, start.y);
    if (!m_modified)
        SetModified(true);
    m_lastChange = start;
    return true;
}

bool CTextBuffer::InsertText(TextBufferView* source, int line, int ch, const char* text, int& endLine,
                             int& endChar)
{
    if (text == nullptr)
        text = "";
    const size_t n = std::strlen(text);
    TextPos end;
    if (!InsertRaw(source, TextPos(ch, line), text, n, end))
        return false;
    endLine = end.y;
    endChar = end.x;
    const bool openedHere = !m_inGroup;
    if (openedHere)
        OpenUndoGroup(false);
    PushUndoRecord(true, TextPos(ch, line), end, std::string(text, n));
    if (openedHere)
        CloseUndoGroup(source);
    return true;
}

bool CTextBuffer::DeleteText(TextBufferView* source, int startLine, int startChar, int endLine,
                             int endChar)
{
    if (m_readOnly)
        return false;
    assert(!(TextPos(endChar, endLine) < TextPos(startChar, startLine)));
    std::string text;
    GetText(startLine, startChar, endLine, endChar, text, "\r\n");
    TextPos start(startChar, startLine);
    TextPos end(endChar, endLine);
    if (!DeleteRaw(source, start, end))
        return false;
    const bool openedHere = !m_inGroup;
    if (openedHere)
        OpenUndoGroup(false);
    PushUndoRecord(false, start, end, std::move(text));
    if (openedHere)
        CloseUndoGroup(source);
    return true;
}

void CTextBuffer::PushUndoRecord(bool isInsert, TextPos start, TextPos end, std::string text)
{
    m_undo.erase(m_undo.begin() + m_undoPos, m_undo.end());
    if (int(m_undo.size()) >= kUndoCapacity) {
        size_t drop = 1;
        while (drop < m_undo.size() && !(m_undo[drop].flags & UR_GROUPSTART))
            ++drop;
        m_undo.erase(m_undo.begin(), m_undo.begin() + std::ptrdiff_t(drop));
        // The saved state moves down with the records; once its own records are gone it can't
        // be reached by undoing any more, and no position may count as unmodified.
        m_savedPos = m_savedPos >= int(drop) ? m_savedPos - int(drop) : -1;
        m_undoPos = int(m_undo.size());
    }
    SUndoRecord record;
    record.flags = isInsert ? uint32_t(UR_INSERT) : 0u;
    if (m_groupStartPending) {
        record.flags |= UR_GROUPSTART;
        m_groupStartPending = false;
    }
    record.start = start;
    record.end = end;
    record.text = UndoText(text);
    m_undo.push_back(std::move(record));
    m_undoPos = int(m_undo.size());
}

void CTextBuffer::OpenUndoGroup(bool mergeWithPrevious)
{
    m_inGroup = true;
    m_groupStartPending = m_undoPos == 0 || !mergeWithPrevious;
}

void CTextBuffer::CloseUndoGroup(TextBufferView* source)
{
    if (source != nullptr && m_undoPos > 0)
        m_groupStartPending = true;
    m_inGroup = false;
}

void CTextBuffer::ClearUndo()
{
    m_undo.clear();
    m_undoPos = 0;
}

bool CTextBuffer::Undo(TextPos& caret)
{
    if (!CanUndo() || m_readOnly)
        return false;
    TextPos place = caret;
    while (m_undoPos > 0) {
        --m_undoPos;
        const SUndoRecord& r = m_undo[size_t(m_undoPos)];
        if (r.flags & UR_INSERT) {
            DeleteRaw(nullptr, r.start, r.end);
            place = r.start;
        } else {
            TextPos end;
            InsertRaw(nullptr, r.start, r.text.Data(), r.text.Length(), end);
            place = r.end;
        }
        if (r.flags & UR_GROUPSTART)
            break;
    }
    caret = place;
    UpdateModifiedAfterUndo();
    return true;
}

bool CTextBuffer::Redo(TextPos& caret)
{
    if (!CanRedo() || m_readOnly)
        return false;
    TextPos place = caret;
    do {
        const SUndoRecord& r = m_undo[size_t(m_undoPos)];
        if (r.flags & UR_INSERT) {
            TextPos end;
            InsertRaw(nullptr, r.start, r.text.Data(), r.text.Length(), end);
            place = r.end;
        } else {
            DeleteRaw(nullptr, r.start, r.end);
            place = r.start;
        }
        ++m_undoPos;
    } while (m_undoPos < int(m_undo.size()) && !(m_undo[size_t(m_undoPos)].flags & UR_GROUPSTART));
    caret = place;
    UpdateModifiedAfterUndo();
    return true;
}

void CTextBuffer::UpdateModifiedAfterUndo()
{
    if (m_modified && m_undoPos == m_savedPos)
        SetModified(false);
    if (!m_modified && m_undoPos != m_savedPos)
        SetModified(true);
}

void CTextBuffer::ResetToEmpty()
{
    ClearAll();
    m_lines.push_back(MakeLine(nullptr, 0));
    m_initialised = true;
    m_readOnly = false;
    m_modified = false;
    m_undoPos = 0;
    m_savedPos = 0;
    m_inGroup = false;
    m_groupStartPending = false;
    NotifyViews(nullptr, nullptr, UF_RESET, -1);
    m_lastChange = TextPos(-1, -1);
}

void CTextBuffer::ClearAll()
{
    for (SLineInfo& line : m_lines)
        FreeLine(line);
    m_lines.clear();
    m_undo.clear();
    m_undoPos = 0;
    m_initialised = false;
    m_lastChange = TextPos(-1, -1);
}

void CTextBuffer::DetachView(TextBufferView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it != m_views.end())
        m_views.erase(it);
}

void CTextBuffer::NotifyViews(TextBufferView* source, const CUpdateContext* context, uint32_t flags,
                              int line)
{
    // A view may detach itself while it is told; walk a copy.
    const std::vector<TextBufferView*> views = m_views;
    for (TextBufferView* view : views)
        view->OnBufferChanged(source, context, flags, line);
}
