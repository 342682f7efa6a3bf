// The text view's buffer link, settings, layout, buffer notices, clipboard and painting.
//
// Layout state. The top row is where the view stands. Whatever changes the rows above it (a resize
// that rewraps, a setting, an edit), the view first takes the text position that starts the top
// row under the old layout and then puts the row holding that position at the top again, so the
// same text stays in sight. Row counts and widths come from the layout cache, which fills an entry
// the first time a line is measured.

#include "textview/TextWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <algorithm>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Utf8.h"
#include "config/Settings.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"
#include "textedit/TextSearch.h"
#include "textview/TextviewInternal.h"

namespace {

// The clipboard format that marks text copied by a view; its data names the process and the view.
const QString kOwnerMime = QStringLiteral("application/x-lorvanta-textview");

QByteArray OwnerTag(const CTextWnd* view)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '/' +
           QByteArray::number(qulonglong(quintptr(view)));
}

TColorRef Rgb(int r, int g, int b) { return TColorRef(r) | TColorRef(g) << 8 | TColorRef(b) << 16; }
TColorRef Ref(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }
QColor ToQColor(TColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

int DisplayCodePage(bool useDos) { return useDos ? charset::kCp866 : charset::kCp1251; }

// Integer division rounding towards minus infinity, for points left of or above the viewport.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Says where the characters of one line continue, through the view's hook.
class ViewLineChars : public TLineChars {
public:
    ViewLineChars(const CTextWnd& view, int line) : m_view(view), m_line(line) {}
    bool IsTrailByte(int i) const override { return m_view.IsTrailByte(m_line, i); }
    int Cells(int i) const override { return m_view.CharCells(m_line, i); }

private:
    const CTextWnd& m_view;
    int m_line;
};

}  // namespace

// ---- Construction ----

CTextWnd::CTextWnd(QWidget* parent) : QAbstractScrollArea(parent)
{
    TEditorSettings defaults;
    defaults.tabSize = 8;
    Init(FontFromSettings(defaults));
    SetColours(DefaultColours(palette()));
}

CTextWnd::CTextWnd(const TEditorSettings& editor, const std::array<TColorRef, kEditColorCount>& colours,
                   QWidget* parent)
    : QAbstractScrollArea(parent)
{
    Init(FontFromSettings(editor));
    SetColours(colours);
    m_tabs.tabSize = editor.tabSize;
    m_tabs.showTabs = editor.showTabs;
    m_tabs.equalTabs = editor.equalTabs;
    m_wordWrap = editor.wordWrap;
    m_wrapWidth = editor.lineLen > 0 ? editor.lineLen : -1;
    SetUseDos(editor.useDos);
    UpdateScrollBarPolicy();
    ResetViewState();
}

void CTextWnd::Init(const QFont& font)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    m_rowMeasure = [this](int line) { return RowCountOf(line); };
    m_widthMeasure = [this](int line) { return WidthOf(line); };
    m_renderer.SetFont(font);
    SetUseDos(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(Qt::Horizontal, action); });
    UpdateScrollBarPolicy();
    m_cache.Reset(GetLineCount());
}

CTextWnd::~CTextWnd()
{
    if (m_buffer)
        m_buffer->DetachView(this);
}

// ---- Buffer link ----

void CTextWnd::AttachBuffer(CTextBuffer* buffer)
{
    if (m_buffer)
        m_buffer->DetachView(this);
    m_buffer = buffer;
    if (m_buffer)
        m_buffer->AttachView(this);
    ResetViewState();
}

void CTextWnd::DetachBuffer()
{
    if (!m_buffer)
        return;
    m_buffer->DetachView(this);
    m_buffer = nullptr;
    ResetViewState();
}

int CTextWnd::GetLineCount() const
{
    return m_buffer && m_buffer->GetLineCount() > 0 ? m_buffer->GetLineCount() : 1;
}

int CTextWnd::GetLineLength(int line) const
{
    if (!m_buffer || line < 0 || line >= m_buffer->GetLineCount())
        return 0;
    return m_buffer->GetLineLength(line);
}

const char* CTextWnd::LineText(int line) const
{
    if (!m_buffer || line < 0 || line >= m_buffer->GetLineCount())
        return nullptr;
    return m_buffer->LineText(line);
}

uint32_t CTextWnd::GetLineFlags(int line) const
{
    if (!m_buffer || line < 0 || line >= m_buffer->GetLineCount())
        return 0;
    return m_buffer->GetLineFlags(line);
}

std::string CTextWnd::GetText(TextPos start, TextPos end) const
{
    std::string out;
    if (!m_buffer || m_buffer->GetLineCount() == 0)
        return out;
    start = ClampPosition(start);
    end = ClampPosition(end);
    if (end < start)
        std::swap(start, end);
    m_buffer->GetText(start.y, start.x, end.y, end.x, out, "\r\n");
    return out;
}

bool CTextWnd::IsTrailByte(int line, int ch) const
{
    return m_buffer && line >= 0 && line < m_buffer->GetLineCount() && m_buffer->IsTrailByte(line, ch);
}

int CTextWnd::CharCells(int line, int ch) const { return m_buffer ? m_buffer->CharCells(line, ch) : 1; }

bool CTextWnd::HasTrailBytes() const { return m_buffer && m_buffer->IsUtf8(); }

const TLineChars* CTextWnd::CharsOf(const TLineChars& chars) const { return HasTrailBytes() ? &chars : nullptr; }

QString CTextWnd::DisplayChars(std::string_view bytes) const
{
    if (!HasTrailBytes()) {
        QString s(qsizetype(bytes.size()), Qt::Uninitialized);
        QChar* out = s.data();
        for (size_t i = 0; i < bytes.size(); ++i)
            out[i] = m_glyphs[(unsigned char)bytes[i]];
        return s;
    }
    QString s;
    s.reserve(qsizetype(bytes.size()));
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = (unsigned char)bytes[i];
        if (b < 0x80) {
            s += m_glyphs[b];
            ++i;
            continue;
        }
        size_t length = 1;
        const char32_t ch = charset::Utf8CharAt(bytes, i, &length);
        if (ch > 0xFFFF) {
            s += QChar(QChar::highSurrogate(ch));
            s += QChar(QChar::lowSurrogate(ch));
        } else {
            s += QChar(char16_t(ch));
        }
        i += length;
    }
    return s;
}

QString CTextWnd::BytesToText(std::string_view bytes) const
{
    return framework::FromCodePage(bytes, HasTrailBytes() ? charset::kUtf8 : DisplayCodePage(m_tabs.useDos));
}

std::string CTextWnd::TextToBytes(const QString& text) const
{
    return framework::ToCodePage(text, HasTrailBytes() ? charset::kUtf8 : DisplayCodePage(m_tabs.useDos));
}

// ---- Settings ----

std::array<TColorRef, kEditColorCount> CTextWnd::DefaultColours(const QPalette& palette)
{
    const TColorRef window = Ref(palette.color(QPalette::Window));
    return {window,
            window,
            Ref(palette.color(QPalette::WindowText)),
            Ref(palette.color(QPalette::Highlight)),
            Ref(palette.color(QPalette::HighlightedText)),
            Rgb(128, 0, 128),
            Rgb(110, 0, 0),
            Rgb(0, 192, 0),
            Rgb(0, 192, 192),
            Rgb(0, 128, 0),
            Rgb(255, 0, 0),
            Rgb(192, 192, 192),
            Rgb(0, 0, 255),
            Rgb(0, 0, 192),
            Rgb(255, 0, 0),
            Rgb(0, 255, 255),
            Rgb(128, 128, 128),
            Rgb(192, 0, 0),
            Rgb(0, 255, 0),
            Rgb(0, 0, 192),
            Rgb(255, 0, 0)};
}

QFont CTextWnd::FontFromSettings(const TEditorSettings& editor)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!editor.fontFace.empty()) {
        // Settings texts are CP1251 bytes.
        const std::u32string face = charset::ToUnicode(editor.fontFace, charset::kCp1251);
        font.setFamily(QString::fromUcs4(face.data(), qsizetype(face.size())));
    }
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(editor.fontSize > 0 ? editor.fontSize : 11);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

void CTextWnd::ApplyEditorSettings(const TEditorSettings& editor)
{
    SetFont(FontFromSettings(editor));
    SetTabSize(editor.tabSize);
    SetShowTabs(editor.showTabs);
    SetWordWrap(editor.wordWrap);
    SetEqualTabs(editor.equalTabs);
    SetWrapWidth(editor.lineLen > 0 ? editor.lineLen : -1);
    SetUseDos(editor.useDos);
    ResetViewState();
}

void CTextWnd::SetColours(const std::array<TColorRef, kEditColorCount>& colours)
{
    std::array<QColor, kColourClassCount> table;
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = ToQColor(colours[i]);
    m_renderer.SetColours(table);
    viewport()->update();
}

void CTextWnd::SetTabSize(int tabSize)
{
    m_tabs.tabSize = tabSize;
    NewLayoutGeneration();
    RecalcLayout();  // widths and, through the wrap rule's tab stops, rows
}

void CTextWnd::SetShowTabs(bool show)
{
    m_tabs.showTabs = show;
    viewport()->update();
}

void CTextWnd::SetEqualTabs(bool equal)
{
    if (m_tabs.equalTabs == equal)
        return;
    m_tabs.equalTabs = equal;
    NewLayoutGeneration();
    RecalcLayout();
}

void CTextWnd::SetWordWrap(bool wrap)
{
    if (m_wordWrap == wrap)
        return;
    m_wordWrap = wrap;
    NewLayoutGeneration();
    if (wrap)
        m_offset = 0;
    UpdateScrollBarPolicy();
    RecalcLayout();
}

void CTextWnd::SetWrapWidth(int columns)
{
    if (columns <= 0)
        columns = -1;
    if (m_wrapWidth == columns)
        return;
    m_wrapWidth = columns;
    NewLayoutGeneration();
    UpdateScrollBarPolicy();
    RecalcLayout();
}

void CTextWnd::SetUseDos(bool useDos)
{
    m_tabs.useDos = useDos;
    NewLayoutGeneration();
    const int cp = DisplayCodePage(useDos);
    for (int b = 0; b < 256; ++b) {
        char32_t ch = charset::ByteToUnicode((unsigned char)b, cp);
        // Control bytes (the kludge mark 0x01 among them) are drawn as their control pictures so
        // that each still takes its cell.
        if (b < 0x20)
            ch = 0x2400 + char32_t(b);
        else if (b == 0x7F)
            ch = 0x2421;
        m_glyphs[size_t(b)] = ch <= 0xFFFF ? QChar(char16_t(ch)) : QChar(QChar::ReplacementCharacter);
    }
    viewport()->update();
}

void CTextWnd::SetFont(const QFont& font)
{
    m_renderer.SetFont(font);
    RecalcLayout();
}

void CTextWnd::HoldScrollBar(Qt::Orientation which, bool hold)
{
    if (which == Qt::Vertical) {
        m_holdVert = hold;
        if (!hold)
            RecalcVertScrollBar();
    } else {
        m_holdHorz = hold;
        if (!hold)
            RecalcHorzScrollBar();
    }
}

// ---- Layout ----

void CTextWnd::ResetViewState()
{
    m_topLine = 0;
    m_topRow = 0;
    m_offset = 0;
    m_idealColumn = -1;
    m_caret = m_anchor = m_selStart = m_selEnd = TextPos(0, 0);
    m_mouseSelecting = false;
    m_wordMode = false;
    m_holdVert = m_holdHorz = false;
    NewLayoutGeneration();
    m_cache.Reset(GetLineCount());
    m_lastWrapColumns = VisibleColumnCount();
    RecalcVertScrollBar();
    RecalcHorzScrollBar();
    PlaceCaret();
    viewport()->update();
}

void CTextWnd::RecalcLayout()
{
    const TextPos top = ClampPosition(RowStartPosition(m_topRow));
    NewLayoutGeneration();
    m_cache.Resize(GetLineCount(), 0);
    m_lastWrapColumns = VisibleColumnCount();
    m_topRow = std::clamp(RowOfPosition(top), 0, std::max(0, GetScreenLineCount() - 1));
    m_topLine = LineOfRow(m_topRow);
    RecalcVertScrollBar();
    RecalcHorzScrollBar();
    PlaceCaret();
    viewport()->update();
}

void CTextWnd::DropRowBreakCache()
{
    NewLayoutGeneration();
    m_cache.ForgetRowCounts(0);
}

void CTextWnd::ComputeRowBreaks(int line, int width, std::vector<int>& breaks)
{
    const ViewLineChars chars(*this, line);
    const char* text = LineText(line);
    ::ComputeRowBreaks(text, text ? GetLineLength(line) : 0, width, m_tabs, breaks, CharsOf(chars));
}

int CTextWnd::WrapColumns() const
{
    return m_lastWrapColumns > 0 ? m_lastWrapColumns : VisibleColumnCount();
}

const std::vector<int>& CTextWnd::LineBreaks(int line)
{
    if (m_breaksLine != line || m_breaksGeneration != m_layoutGeneration) {
        ComputeRowBreaks(line, WrapColumns(), m_breaks);
        m_breaksLine = line;
        m_breaksGeneration = m_layoutGeneration;
    }
    return m_breaks;
}

int CTextWnd::RowCountOf(int line)
{
    if (!m_wordWrap)
        return 1;
    return int(LineBreaks(line).size()) + 1;
}

int CTextWnd::WidthOf(int line)
{
    const char* text = LineText(line);
    if (!text)
        return 0;
    const ViewLineChars chars(*this, line);
    return DisplayWidth(text, GetLineLength(line), m_tabs, CharsOf(chars));
}

void CTextWnd::SyncCacheLines()
{
    if (m_cache.LineCount() != GetLineCount()) {
        // The buffer was emptied without a notice.
        NewLayoutGeneration();
        m_cache.Resize(GetLineCount(), 0);
    }
}

int CTextWnd::GetScreenLineCount()
{
    SyncCacheLines();
    return m_cache.TotalRows(m_rowMeasure);
}

// The running sum of rows is extended only as far as a question needs: an edit near the top of a
// long text does not make every later line's first row be summed again.
int CTextWnd::FirstRowOfLine(int line)
{
    SyncCacheLines();
    return m_cache.FirstRowOfLine(std::clamp(line, 0, GetLineCount() - 1), m_rowMeasure);
}

int CTextWnd::LineOfRow(int row, int* rowInLine)
{
    SyncCacheLines();
    int inLine = 0;
    const int line = m_cache.LineOfRow(row, m_rowMeasure, inLine);
    if (rowInLine)
        *rowInLine = inLine;
    return line;
}

int CTextWnd::TotalRowCount(int line)
{
    SyncCacheLines();
    return m_cache.RowCount(line, m_rowMeasure);
}

int CTextWnd::DisplayLength(int line)
{
    SyncCacheLines();
    return m_cache.DisplayLength(line, m_widthMeasure);
}

int CTextWnd::LongestLineLength()
{
    SyncCacheLines();
    return m_cache.LongestLine(m_widthMeasure);
}

void CTextWnd::RowStarts(int line, std::vector<int>& starts)
{
    starts.assign(1, 0);
    if (!m_wordWrap)
        return;
    const std::vector<int>& breaks = LineBreaks(line);
    starts.insert(starts.end(), breaks.begin(), breaks.end());
}

int CTextWnd::RowOfPosition(TextPos pos)
{
    pos = ClampPosition(pos);
    std::vector<int> starts;
    RowStarts(pos.y, starts);
    return FirstRowOfLine(pos.y) + std::max(0, RowIndexOf(starts, pos.x));
}

int CTextWnd::DisplayColumn(TextPos pos)
{
    pos = ClampPosition(pos);
    const char* text = LineText(pos.y);
    if (!text)
        return 0;
    const int length = GetLineLength(pos.y);
    std::vector<int> starts;
    RowStarts(pos.y, starts);
    const int rowStart = starts[size_t(std::max(0, RowIndexOf(starts, pos.x)))];
    const ViewLineChars chars(*this, pos.y);
    return DisplayColumnAt(text, length, pos.x, m_tabs, CharsOf(chars)) -
           DisplayColumnAt(text, length, rowStart, m_tabs, CharsOf(chars));
}

TextPos CTextWnd::RowStartPosition(int row)
{
    int rowInLine = 0;
    const int line = LineOfRow(row, &rowInLine);
    std::vector<int> starts;
    RowStarts(line, starts);
    return TextPos(starts[size_t(std::clamp(rowInLine, 0, int(starts.size()) - 1))], line);
}

int CTextWnd::VisibleRowCount() const { return viewport()->height() / LineHeight(); }

int CTextWnd::VisibleColumnCount() const
{
    if (m_wrapWidth != -1)
        return m_wrapWidth;
    return std::max(1, viewport()->width() / CharWidth());
}

QPoint CTextWnd::TextPosToPoint(TextPos pos)
{
    return QPoint(CharWidth() * (DisplayColumn(pos) - m_offset), LineHeight() * (RowOfPosition(pos) - m_topRow));
}

TextPos CTextWnd::PositionInRow(int row, int column)
{
    int rowInLine = 0;
    const int line = LineOfRow(std::max(0, row), &rowInLine);
    const char* text = LineText(line);
    if (!text)
        return TextPos(0, line);
    const int length = GetLineLength(line);
    std::vector<int> starts;
    RowStarts(line, starts);
    rowInLine = std::clamp(rowInLine, 0, int(starts.size()) - 1);
    const bool lastRow = rowInLine + 1 == int(starts.size());
    const int rowStart = starts[size_t(rowInLine)];
    const int rowEnd = lastRow ? length : starts[size_t(rowInLine) + 1];
    const ViewLineChars chars(*this, line);
    int absolute = DisplayColumnAt(text, length, rowStart, m_tabs, CharsOf(chars));
    int c = 0;
    for (int i = rowStart; i < rowEnd; ++i) {
        if (chars.IsTrailByte(i))
            continue;
        const int w = text[i] == '\t' ? m_tabs.TabWidth(absolute) : chars.Cells(i);
        if (c + w > column)
            return TextPos(i, line);
        c += w;
        absolute += w;
    }
    if (lastRow)
        return TextPos(length, line);
    // The end of a wrapped row is before its last character: the position after it starts the
    // next row.
    int x = std::max(rowStart, rowEnd - 1);
    while (x > rowStart && chars.IsTrailByte(x))
        --x;
    return TextPos(x, line);
}

TextPos CTextWnd::PointToTextPos(QPoint point)
{
    const int rows = GetScreenLineCount();
    const int row = std::clamp(FloorDiv(point.y(), LineHeight()) + m_topRow, 0, std::max(0, rows - 1));
    const int column = std::max(0, FloorDiv(point.x(), CharWidth()) + m_offset);
    return PositionInRow(row, column);
}

TextPos CTextWnd::ClampPosition(TextPos pos) const
{
    pos.y = std::clamp(pos.y, 0, GetLineCount() - 1);
    pos.x = std::clamp(pos.x, 0, GetLineLength(pos.y));
    return pos;
}

TextPos CTextWnd::WordStart(TextPos pos) const
{
    pos = ClampPosition(pos);
    const char* text = LineText(pos.y);
    while (text && pos.x > 0 && IsWordChar((unsigned char)text[pos.x - 1], CodePage()))
        --pos.x;
    return pos;
}

TextPos CTextWnd::WordEnd(TextPos pos) const
{
    pos = ClampPosition(pos);
    const char* text = LineText(pos.y);
    const int length = GetLineLength(pos.y);
    while (text && pos.x < length && IsWordChar((unsigned char)text[pos.x], CodePage()))
        ++pos.x;
    return pos;
}

bool CTextWnd::IsWordCharAt(TextPos pos) const
{
    const char* text = LineText(pos.y);
    return text && pos.x >= 0 && pos.x < GetLineLength(pos.y) && IsWordChar((unsigned char)text[pos.x], CodePage());
}

// The earlier end moves back to the start of the word it is in and the later end on to the end of
// the word it is in or just after; an end between words stays where it is.
void CTextWnd::WidenToWords(TextPos a, TextPos b, TextPos& start, TextPos& end) const
{
    const TextPos first = ClampPosition(std::min(a, b));
    const TextPos last = ClampPosition(std::max(a, b));
    start = IsWordCharAt(first) ? WordStart(first) : first;
    end = last.x > 0 && IsWordCharAt(TextPos(last.x - 1, last.y)) ? WordEnd(last) : last;
}

// ---- Notices of the buffer ----

void CTextWnd::OnBufferChanged(TextBufferView*, const CUpdateContext* context, uint32_t flags, int line)
{
    if (flags & UF_RESET) {
        ResetViewState();
        return;
    }
    // The text at the top, found with the row counts from before the change (the cache still has
    // the old number of lines; a line that is gone measures as one empty row).
    int topRowInLine = 0;
    const int topLine = m_cache.LineOfRow(m_topRow, m_rowMeasure, topRowInLine);
    std::vector<int> starts;
    RowStarts(topLine, starts);
    TextPos top(starts[size_t(std::clamp(topRowInLine, 0, int(starts.size()) - 1))], topLine);
    NewLayoutGeneration();
    if (flags & UF_SINGLELINE) {
        m_cache.RemeasureLine(line, m_rowMeasure);
    } else {
        line = std::max(line, 0);
        m_cache.Resize(GetLineCount(), line);
    }
    if (context) {
        context->AdjustPosition(m_caret);
        context->AdjustPosition(m_selStart);
        context->AdjustPosition(m_selEnd);
        context->AdjustPosition(m_anchor);
        context->AdjustPosition(top);
    }
    m_caret = ClampPosition(m_caret);
    m_selStart = ClampPosition(m_selStart);
    m_selEnd = ClampPosition(m_selEnd);
    m_anchor = ClampPosition(m_anchor);
    const int oldTop = m_topRow;
    // The row of a position in the text is always one of the text's rows.
    m_topRow = std::max(0, RowOfPosition(ClampPosition(top)));
    m_topLine = LineOfRow(m_topRow);
    if (m_topRow != oldTop)
        viewport()->update();
    else
        InvalidateLines(std::max(line, 0));
    // With word wrap a change inside one line can add or remove rows as well.
    if ((flags & UF_LINECOUNT) || m_wordWrap)
        RecalcVertScrollBar();
    if (flags & UF_WIDTH) {
        m_cache.ForgetLongest();
        RecalcHorzScrollBar();
    }
    PlaceCaret();
}

// ---- Caret and selection ----

void CTextWnd::PlaceCaret()
{
    QRect rect;
    if (m_focused && DisplayColumn(m_caret) >= m_offset)
        rect = QRect(TextPosToPoint(m_caret), QSize(2, LineHeight()));
    if (rect != m_caretRect) {
        if (!m_caretRect.isNull())
            viewport()->update(m_caretRect);
        if (!rect.isNull())
            viewport()->update(rect);
        m_caretRect = rect;
    }
    m_caretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (m_focused && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    CaretPlaced();
}

void CTextWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretOn = !m_caretOn;
    if (!m_caretRect.isNull())
        viewport()->update(m_caretRect);
}

void CTextWnd::MoveCaretTo(TextPos pos)
{
    m_caret = ClampPosition(pos);
    m_idealColumn = DisplayColumn(m_caret);
    PlaceCaret();
}

void CTextWnd::SetSelectionAnchor(TextPos pos) { m_anchor = ClampPosition(pos); }

void CTextWnd::GetSelection(TextPos& first, TextPos& last) const
{
    first = std::min(m_selStart, m_selEnd);
    last = std::max(m_selStart, m_selEnd);
}

bool CTextWnd::InSelection(int ch, int line) const
{
    TextPos first;
    TextPos last;
    GetSelection(first, last);
    const TextPos p(ch, line);
    return !(p < first) && p < last;
}

void CTextWnd::SetSelection(TextPos start, TextPos end)
{
    TextPos oldFirst;
    TextPos oldLast;
    GetSelection(oldFirst, oldLast);
    m_selStart = ClampPosition(start);
    m_selEnd = ClampPosition(end);
    TextPos first;
    TextPos last;
    GetSelection(first, last);
    // What changed lies between the old and the new first ends and between the old and the new
    // last ends.
    if (!(first == oldFirst))
        InvalidateLines(std::min(first.y, oldFirst.y), std::max(first.y, oldFirst.y));
    if (!(last == oldLast))
        InvalidateLines(std::min(last.y, oldLast.y), std::max(last.y, oldLast.y));
}

void CTextWnd::InvalidateLines(int first, int last)
{
    const int height = viewport()->height();
    const int y0 = (FirstRowOfLine(first) - m_topRow) * LineHeight();
    if (y0 >= height)
        return;
    int y1 = height;
    if (last >= 0 && last + 1 < GetLineCount())
        y1 = std::min(height, (FirstRowOfLine(last + 1) - m_topRow) * LineHeight());
    if (y1 <= 0)
        return;
    viewport()->update(QRect(0, std::max(0, y0), viewport()->width(), y1 - std::max(0, y0)));
}

void CTextWnd::SelectAll()
{
    const int last = GetLineCount() - 1;
    m_caret = TextPos(GetLineLength(last), last);
    m_anchor = TextPos(0, 0);
    m_idealColumn = DisplayColumn(m_caret);
    SetSelection(m_anchor, m_caret);
    PlaceCaret();
    OfferPrimarySelection();
}

void CTextWnd::SelectRange(TextPos pos, int count, bool caretAtStart)
{
    const TextPos start = ClampPosition(pos);
    TextPos end = start;
    const int lines = GetLineCount();
    while (count > 0) {
        const int length = GetLineLength(end.y);
        if (end.x < length) {
            const int step = std::min(count, length - end.x);
            end.x += step;
            count -= step;
        } else if (end.y + 1 < lines) {
            end = TextPos(0, end.y + 1);
            --count;
        } else {
            break;
        }
    }
    m_caret = m_anchor = caretAtStart ? start : end;
    if (caretAtStart)
        SetSelection(end, start);
    else
        SetSelection(start, end);
    m_idealColumn = DisplayColumn(m_caret);
    PlaceCaret();
    ScrollIntoView(m_caret);
}

void CTextWnd::Copy()
{
    if (!IsSelection())
        return;
    TextPos first;
    TextPos last;
    GetSelection(first, last);
    CopyTextToClipboard(GetText(first, last));
}

// ---- Clipboard ----

bool CTextWnd::CanPaste() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

bool CTextWnd::CopyTextToClipboard(const std::string& text) { return CopyTextTo(QClipboard::Clipboard, text); }

bool CTextWnd::ReadClipboardText(std::string& text) const { return ReadClipboardText(QClipboard::Clipboard, text); }

bool CTextWnd::IsClipboardOwner() const { return IsClipboardOwner(QClipboard::Clipboard); }

bool CTextWnd::CopyTextTo(QClipboard::Mode mode, const std::string& text)
{
    if (text.empty())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return false;
    // The clipboard of this desktop holds lines ended by LF alone.
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        bytes.push_back(text[i]);
    }
    auto* data = new QMimeData;
    data->setText(BytesToText(bytes));
    data->setData(kOwnerMime, OwnerTag(this));
    clipboard->setMimeData(data, mode);
    return true;
}

bool CTextWnd::ReadClipboardText(QClipboard::Mode mode, std::string& text) const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return false;
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data || !data->hasText())
        return false;
    const QString clip = data->text();
    if (clip.isEmpty())
        return false;
    // Every line end becomes the buffer's CR LF; a NUL would end the text the buffer takes, so it
    // is replaced like any character the code page lacks.
    QString normal;
    normal.reserve(clip.size() + 16);
    for (qsizetype i = 0; i < clip.size(); ++i) {
        const QChar ch = clip[i];
        if (ch == u'\r') {
            if (i + 1 < clip.size() && clip[i + 1] == u'\n')
                ++i;
            normal += u"\r\n";
        } else if (ch == u'\n') {
            normal += u"\r\n";
        } else {
            normal += ch == QChar(0) ? QChar(u'?') : ch;
        }
    }
    text = TextToBytes(normal);
    return true;
}

bool CTextWnd::IsClipboardOwner(QClipboard::Mode mode) const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    return data && data->hasFormat(kOwnerMime) && data->data(kOwnerMime) == OwnerTag(this);
}

void CTextWnd::OfferPrimarySelection()
{
    if (!IsSelection() || !QGuiApplication::clipboard()->supportsSelection())
        return;
    TextPos first;
    TextPos last;
    GetSelection(first, last);
    CopyTextTo(QClipboard::Selection, GetText(first, last));
}

// ---- Find ----

bool CTextWnd::FindNext() { return FindNext(GlobalSettings().textSearch); }

bool CTextWnd::FindNext(const TTextSearchOpts& options)
{
    TextSelection selection{m_anchor, m_caret};
    if (!m_buffer || !FindNextInBuffer(*m_buffer, options, selection, m_tabs.useDos)) {
        ReportMessage("TEXTNOTFOUND");
        return false;
    }
    // The match selected with the caret and the anchor at its end, so the next search goes on
    // after it.
    m_caret = m_anchor = ClampPosition(selection.caret);
    SetSelection(selection.anchor, m_caret);
    m_idealColumn = DisplayColumn(m_caret);
    ScrollIntoView(m_caret);
    PlaceCaret();
    return true;
}

void CTextWnd::ReportMessage(std::string_view key)
{
    framework::ShowMessageBox(window(), GlobalMessageStrings().Text(key));
}

// ---- Painting ----

TLineColours CTextWnd::LineColours(int) const { return {}; }
bool CTextWnd::IsItalic(ColourClass) const { return false; }
bool CTextWnd::IsBold(ColourClass) const { return false; }

void CTextWnd::PaintLinePart(QPainter& painter, const QRect& rect, int line)
{
    if (line < 0 || line >= GetLineCount()) {
        m_renderer.PaintVoid(painter, rect);
        return;
    }
    const TLineColours colours = LineColours(line);
    TLinePaint job;
    job.text = LineText(line);
    job.length = job.text ? GetLineLength(line) : 0;
    job.background = colours.background;
    job.textColour = colours.text;
    job.drawWhitespace = colours.drawWhitespace;
    if (IsSelection()) {
        TextPos first;
        TextPos last;
        GetSelection(first, last);
        if (first.y <= line && line <= last.y) {
            job.selStart = first.y < line ? 0 : first.x;
            job.selEnd = last.y > line ? job.length : last.x;
        }
        job.endSelected = InSelection(job.length, line);
    }
    if (job.length > 0) {
        if (m_blocksLine != line || m_blocksGeneration != m_layoutGeneration) {
            FindColourBlocks(job.text, job.length, CodePage(), m_blocks);
            m_blocksLine = line;
            m_blocksGeneration = m_layoutGeneration;
        }
        job.blocks = &m_blocks;
        if (m_wordWrap)
            job.breaks = &LineBreaks(line);
    }
    const ViewLineChars chars(*this, line);
    job.tabs = m_tabs;
    job.tabs.utf8 = HasTrailBytes();
    job.chars = CharsOf(chars);
    job.horizontalOffset = m_offset;
    for (int c = 0; c < kColourClassCount; ++c) {
        if (IsBold(ColourClass(c)))
            job.boldClasses |= 1u << c;
        if (IsItalic(ColourClass(c)))
            job.italicClasses |= 1u << c;
    }
    job.toDisplay = [this](std::string_view bytes) { return DisplayChars(bytes); };
    const QRect clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : rect;
    m_renderer.PaintLine(painter, rect, clip, job);
}

void CTextWnd::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect clip = event->rect();
    painter.setClipRect(clip);
    const int width = viewport()->width();
    const int height = viewport()->height();
    int rowInLine = 0;
    int line = LineOfRow(m_topRow, &rowInLine);
    int y = -rowInLine * LineHeight();
    const int lines = GetLineCount();
    while (y <= clip.bottom() && y < height) {
        if (line >= lines) {
            PaintLinePart(painter, QRect(0, y, width, height - y), -1);
            break;
        }
        const int h = TotalRowCount(line) * LineHeight();
        if (y + h > clip.top())
            PaintLinePart(painter, QRect(0, y, width, h), line);
        y += h;
        ++line;
    }
    if (m_focused && m_caretOn && !m_caretRect.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(m_caretRect, Qt::white);
    }
}
