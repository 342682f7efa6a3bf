// The text view: a custom-painted widget that shows the text of a CTextBuffer in a fixed-pitch
// font, with optional soft word wrap, tab expansion, a caret, a selection, both scroll bars, mouse
// and keyboard navigation and copying to the clipboard. It never changes the text itself; the
// editor view derives from it and adds editing. The message viewer and the search preview use it
// directly.
//
// Three pieces share the work: this class handles events, caret, selection and scrolling; a
// TextLayoutCache remembers the rows and widths of the lines it has laid out; a TextRenderer paints
// one line at a time. Only the lines on screen are laid out, so a long message shows at once.
//
// Coordinates are text positions (TextPos: byte index, line index), screen rows (a wrapped line
// takes several) and display columns (cells, tabs expanded). The bytes of the buffer are in the
// display code page (CP866 with `UseDos`, CP1251 otherwise), or UTF-8 when the buffer says so;
// DisplayChars is the one place where they become drawn characters, IsTrailByte the one place that
// says where a multibyte character (with its combining marks) continues, and CharCells how many
// cells it takes (two for a wide East Asian character).
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/EditorSettings.h"
#include "textedit/LineColours.h"
#include "textedit/TextBuffer.h"
#include "textedit/TextWrap.h"
#include "textview/TextLayoutCache.h"
#include "textview/TextRenderer.h"

class QPainter;
class TTextSearchOpts;

// Positions travel in signals (the editor's caret report).
Q_DECLARE_METATYPE(TextPos)

/// The colours a view gives a whole line; unset members fall back to the colour classes.
struct TLineColours {
    std::optional<QColor> background;  ///< unset: class Background
    std::optional<QColor> text;        ///< unset: the colour blocks' classes
    bool drawWhitespace = false;       ///< fill right of the text with the background
};

/// The caret moves of the keyboard and of the viewer's commands.
enum class CaretMove {
    Left, Right, WordLeft, WordRight, Up, Down, Home, End, TextStart, TextEnd, PageUp, PageDown,
};

class CTextWnd : public QAbstractScrollArea, public TextBufferView {
    Q_OBJECT
public:
    /// A view with the default settings: tab size 8, no wrap, CP1251, the fixed system font and the
    /// default colours of the palette.
    explicit CTextWnd(QWidget* parent = nullptr);
    /// A view with the editor settings and the colour table ("Edit1" ... "Edit21") of the settings.
    CTextWnd(const TEditorSettings& editor, const std::array<TColorRef, kEditColorCount>& colours,
             QWidget* parent = nullptr);
    ~CTextWnd() override;

    // ---- Buffer link ----
    /// Detaches from the previous buffer, attaches to `buffer` (may be null) and starts afresh.
    void AttachBuffer(CTextBuffer* buffer);
    void DetachBuffer();
    CTextBuffer* Buffer() const { return m_buffer; }

    // ---- Settings; each repaints ----
    /// Applies font face and size, tab size, show tabs, word wrap, equal tabs, line length (0 or
    /// less: the window's width) and the code page of `UseDos`, in that order, then ResetViewState.
    void ApplyEditorSettings(const TEditorSettings& editor);
    /// The 21 colours, class n taking entry n (0x00BBGGRR).
    void SetColours(const std::array<TColorRef, kEditColorCount>& colours);
    QColor ClassColour(ColourClass cls) const { return m_renderer.Colour(cls); }
    /// The default colour table: the system colours of `palette` where the defaults take them.
    static std::array<TColorRef, kEditColorCount> DefaultColours(const QPalette& palette);
    /// The font of the settings: `Font.Face` (the fixed system font when empty) at `Font.Size`
    /// points (11 when 0 or less).
    static QFont FontFromSettings(const TEditorSettings& editor);
    void SetTabSize(int tabSize);
    int TabSize() const { return m_tabs.TabSize(); }
    void SetShowTabs(bool show);
    bool ShowTabs() const { return m_tabs.showTabs; }
    void SetEqualTabs(bool equal);
    bool EqualTabs() const { return m_tabs.equalTabs; }
    void SetWordWrap(bool wrap);
    bool WordWrap() const { return m_wordWrap; }
    /// Columns per row when wrapping; -1 = the window's width.
    void SetWrapWidth(int columns);
    int WrapWidth() const { return m_wrapWidth; }
    /// CP866 (on) or CP1251 (off) as the display code page: drawn characters, word characters,
    /// the tab and space marks and the clipboard's conversion.
    void SetUseDos(bool useDos);
    bool UseDos() const { return m_tabs.useDos; }
    /// The set of the buffer's bytes as the word, quote and search rules see them.
    TextCodePage CodePage() const
    {
        return m_buffer && m_buffer->IsUtf8() ? TextCodePage::Utf8 : EditorCodePage(m_tabs.useDos);
    }
    void SetFont(const QFont& font);
    QFont GetFont() const { return m_renderer.Font(); }
    /// Stops (true) or restarts the recomputing of a scroll bar; restarting recomputes it.
    void HoldScrollBar(Qt::Orientation which, bool hold);

    // ---- Text access ----
    /// Back to the start: top, caret, selection at (0, 0), caches dropped, scroll bars recomputed.
    virtual void ResetViewState();
    virtual int GetLineCount() const;
    virtual int GetScreenLineCount();
    virtual int FirstRowOfLine(int line);
    /// The line of screen row `row` and, in `rowInLine`, the row's index within that line.
    virtual int LineOfRow(int row, int* rowInLine = nullptr);
    virtual int GetLineLength(int line) const;
    /// Display width of a line in columns (cached).
    virtual int DisplayLength(int line);
    virtual const char* LineText(int line) const;
    virtual uint32_t GetLineFlags(int line) const;
    /// The text of the range, lines joined with "\r\n"; "" without a buffer.
    virtual std::string GetText(TextPos start, TextPos end) const;
    virtual bool CanPaste() const;
    /// Puts the bytes on the clipboard as text of the display code page; false for an empty text.
    virtual bool CopyTextToClipboard(const std::string& text);
    /// The clipboard's text as bytes of the display code page, lines joined with "\r\n"; false
    /// when the clipboard has no text.
    virtual bool ReadClipboardText(std::string& text) const;
    /// True when the clipboard holds what this view put there.
    bool IsClipboardOwner() const;
    /// The same three for the clipboard or the primary selection (middle-button paste).
    bool CopyTextTo(QClipboard::Mode mode, const std::string& text);
    bool ReadClipboardText(QClipboard::Mode mode, std::string& text) const;
    bool IsClipboardOwner(QClipboard::Mode mode) const;
    virtual TLineColours LineColours(int line) const;
    virtual bool IsItalic(ColourClass cls) const;
    virtual bool IsBold(ColourClass cls) const;
    /// Paints text line `line` (-1: below the text) with its first row at `rect`'s top.
    virtual void PaintLinePart(QPainter& painter, const QRect& rect, int line);
    /// The wrap points of a line for rows of `width` columns.
    virtual void ComputeRowBreaks(int line, int width, std::vector<int>& breaks);
    /// Forgets every line's rows.
    virtual void DropRowBreakCache();
    void OnBufferChanged(TextBufferView* source, const CUpdateContext* context, uint32_t flags,
                         int line) override;
    /// True when byte `ch` of `line` continues a multibyte character of the display code page.
    virtual bool IsTrailByte(int line, int ch) const;
    /// Cells of the character that starts at byte `ch` of `line` (not a tab): 1, or 2 for a wide one.
    virtual int CharCells(int line, int ch) const;
    /// True when the text has characters of more than one byte (a UTF-8 buffer), so that the
    /// layout has to ask IsTrailByte; the code pages are single-byte.
    virtual bool HasTrailBytes() const;
    /// The drawn characters of bytes of the buffer's text: one character per cell of a code page,
    /// the decoded characters of UTF-8 (a malformed byte as U+FFFD). Control bytes are drawn as
    /// their control pictures.
    virtual QString DisplayChars(std::string_view bytes) const;
    /// The text of the buffer's bytes for the clipboard, and back.
    QString BytesToText(std::string_view bytes) const;
    std::string TextToBytes(const QString& text) const;

    int LongestLineLength();
    /// Rows of one line (1 without word wrap).
    int TotalRowCount(int line);
    /// Screen row of a position.
    int RowOfPosition(TextPos pos);
    /// Display column of a position within its row.
    int DisplayColumn(TextPos pos);
    int VisibleRowCount() const;
    int VisibleColumnCount() const;
    int LineHeight() const { return m_renderer.LineHeight(); }
    int CharWidth() const { return m_renderer.CharWidth(); }
    /// Top left corner of the caret cell of `pos`, in viewport coordinates.
    QPoint TextPosToPoint(TextPos pos);
    /// The position a point of the viewport stands for.
    TextPos PointToTextPos(QPoint point);
    /// The positions where the rows of a line start: 0, then the wrap points.
    void RowStarts(int line, std::vector<int>& starts);

    // ---- Caret and selection ----
    TextPos CaretPosition() const { return m_caret; }
    /// Puts the caret at `pos` (clamped to the text); the selection is left as it is.
    void MoveCaretTo(TextPos pos);
    void SetSelectionAnchor(TextPos pos);
    TextPos SelectionAnchor() const { return m_anchor; }
    /// The selection ordered, first <= last.
    void GetSelection(TextPos& first, TextPos& last) const;
    /// Selects from `start` (the anchor side) to `end`; repaints the lines whose state changed.
    void SetSelection(TextPos start, TextPos end);
    bool IsSelection() const { return !(m_selStart == m_selEnd); }
    bool InSelection(int ch, int line) const;
    void ScrollIntoView(TextPos pos);
    void PlaceCaret();
    void SelectAll();
    /// Selects `count` characters from `pos`, a line break counting as one.
    void SelectRange(TextPos pos, int count, bool caretAtStart);
    void Copy();
    /// Searches the buffer from the caret with the search options of the settings and selects the
    /// match, caret at its end; reports TEXTNOTFOUND in a message box and moves nothing when there
    /// is none.
    bool FindNext();
    bool FindNext(const TTextSearchOpts& options);
    /// One caret move; `extend` keeps the anchor and extends the selection.
    void MoveCaret(CaretMove move, bool extend);

    // ---- Scrolling ----
    int TopRow() const { return m_topRow; }
    int TopLine() const { return m_topLine; }
    int HorizontalOffset() const { return m_offset; }
    void ScrollTopToRow(int row);
    void ScrollTopToLine(int line);
    void ScrollLeftToColumn(int column);
    /// The viewer's commands: one row up or down, a page, the start and the end of the text.
    void ScrollLineUp();
    void ScrollLineDown();
    void OnPageUp() { MoveCaret(CaretMove::PageUp, false); }
    void OnPageDown() { MoveCaret(CaretMove::PageDown, false); }
    void OnTextBegin() { MoveCaret(CaretMove::TextStart, false); }
    void OnTextEnd() { MoveCaret(CaretMove::TextEnd, false); }
    /// Drops the layout of every line and lays out again (after the text or the code page was
    /// replaced behind the view's back).
    void RecalcLayout();
    void RecalcVertScrollBar();
    void RecalcHorzScrollBar();

signals:
    /// The view gained the keyboard focus.
    void focusGained();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    /// The navigation keys; true when the key was one of them.
    bool HandleNavigationKey(QKeyEvent* event);
    /// Called whenever the caret was placed anew (moved, or the text under it changed).
    virtual void CaretPlaced() {}
    /// Offers the selection as the primary selection, where the platform has one.
    void OfferPrimarySelection();
    /// Shows the text of message key `key` from the strings file in a message box.
    void ReportMessage(std::string_view key);
    /// Repaints lines `first` to `last` (-1: to the bottom of the window).
    void InvalidateLines(int first, int last = -1);
    TextPos ClampPosition(TextPos pos) const;
    TextPos WordStart(TextPos pos) const;
    TextPos WordEnd(TextPos pos) const;
    bool IsWordCharAt(TextPos pos) const;
    /// The range from `a` to `b` widened to whole words at both ends.
    void WidenToWords(TextPos a, TextPos b, TextPos& start, TextPos& end) const;
    /// The position in screen row `row` nearest to display column `column` of that row.
    TextPos PositionInRow(int row, int column);

private:
    void Init(const QFont& font);
    /// `chars` when the code page has trail bytes, else null (every byte a character).
    const TLineChars* CharsOf(const TLineChars& chars) const;
    int RowCountOf(int line);
    /// Makes the layout cache cover the buffer's lines.
    void SyncCacheLines();
    /// The wrap points of a line at WrapColumns(), kept for the line asked for last.
    const std::vector<int>& LineBreaks(int line);
    /// Forgets the kept blocks and wrap points.
    void NewLayoutGeneration() { ++m_layoutGeneration; }
    /// Columns the rows are laid out for: the visible columns when the row counts were last
    /// dropped.
    int WrapColumns() const;
    int WidthOf(int line);
    void UpdateScrollBarPolicy();
    void OnScrollAction(Qt::Orientation which, int action);
    void SetTopRow(int row);
    void MouseSelectTo(QPoint point);
    TextPos RowStartPosition(int row);

    CTextBuffer* m_buffer = nullptr;
    TTabLayout m_tabs;
    bool m_wordWrap = false;
    int m_wrapWidth = -1;
    TextRenderer m_renderer;
    TextLayoutCache m_cache;
    TextLayoutCache::LineMeasure m_rowMeasure;
    TextLayoutCache::LineMeasure m_widthMeasure;
    std::array<QChar, 256> m_glyphs{};  // drawn character of each byte in the display code page

    int m_topLine = 0;
    int m_topRow = 0;
    int m_offset = 0;
    TextPos m_caret;
    TextPos m_anchor;
    TextPos m_selStart;
    TextPos m_selEnd;
    int m_idealColumn = -1;
    bool m_focused = false;
    bool m_mouseSelecting = false;
    bool m_wordMode = false;
    bool m_holdVert = false;
    bool m_holdHorz = false;
    int m_lastWrapColumns = -1;  // columns the row counts were computed for

    bool m_caretOn = false;  // blink phase
    QRect m_caretRect;       // where the caret was last drawn; empty when hidden
    QBasicTimer m_blink;

    // The colour blocks and the wrap points of the line laid out last, kept while the layout
    // generation stays: moving about a long line asks for them again and again.
    uint64_t m_layoutGeneration = 0;
    std::vector<TColourBlock> m_blocks;
    int m_blocksLine = -1;
    uint64_t m_blocksGeneration = 0;
    std::vector<int> m_breaks;
    int m_breaksLine = -1;
    uint64_t m_breaksGeneration = 0;
};
