// The text view's scrolling: the top row and the horizontal offset, the scroll bars and their
// requests, keeping a position in view, and the resize that rewraps while the top text stays.
//
// A bar's range is the rows (columns) less one page, and every request of a bar (step, page,
// drag, wheel) is turned into the view's own scroll calls, so that a page moves by one page less
// one row and the top row may go on to the last row, further than the bar's thumb can show.

#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdlib>

#include "textview/TextWnd.h"

// ---- Scrolling ----

void CTextWnd::UpdateScrollBarPolicy()
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(m_wordWrap && m_wrapWidth == -1 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void CTextWnd::SetTopRow(int row)
{
    m_topRow = row;
    m_topLine = LineOfRow(row);
}

void CTextWnd::ScrollTopToRow(int row)
{
    const int rows = GetScreenLineCount();
    row = std::clamp(row, 0, std::max(0, rows - 1));
    if (row == m_topRow)
        return;
    const int dy = (m_topRow - row) * LineHeight();
    SetTopRow(row);
    if (std::abs(dy) < viewport()->height()) {
        viewport()->scroll(0, dy);
        if (!m_caretRect.isNull())
            viewport()->update(m_caretRect.translated(0, dy));
    } else {
        viewport()->update();
    }
    if (!m_holdVert) {
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(m_topRow);
    }
    PlaceCaret();
}

void CTextWnd::ScrollTopToLine(int line) { ScrollTopToRow(FirstRowOfLine(line)); }

void CTextWnd::ScrollLeftToColumn(int column)
{
    if (m_wordWrap && m_wrapWidth == -1)
        return;
    column = std::max(0, column);
    if (column == m_offset)
        return;
    const int dx = (m_offset - column) * CharWidth();
    m_offset = column;
    if (std::abs(dx) < viewport()->width()) {
        viewport()->scroll(dx, 0);
        if (!m_caretRect.isNull())
            viewport()->update(m_caretRect.translated(dx, 0));
    } else {
        viewport()->update();
    }
    if (!m_holdHorz) {
        const QSignalBlocker block(horizontalScrollBar());
        horizontalScrollBar()->setValue(m_offset);
    }
    PlaceCaret();
}

void CTextWnd::ScrollLineUp()
{
    if (m_topRow > 0)
        ScrollTopToRow(m_topRow - 1);
}

void CTextWnd::ScrollLineDown()
{
    if (m_topRow < GetScreenLineCount() - 1)
        ScrollTopToRow(m_topRow + 1);
}

void CTextWnd::RecalcVertScrollBar()
{
    if (m_holdVert)
        return;
    const int rows = GetScreenLineCount();
    const int page = VisibleRowCount();
    if (rows <= page && m_topRow > 0)
        ScrollTopToRow(0);
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker block(bar);
    bar->setRange(0, std::max(0, rows - page));
    bar->setPageStep(std::max(1, page));
    bar->setValue(m_topRow);
    bar->setEnabled(rows > page);
}

void CTextWnd::RecalcHorzScrollBar()
{
    if (m_holdHorz)
        return;
    int widest = LongestLineLength();
    // Wrapped rows are no wider than the wrap width, however long their lines are.
    if (m_wordWrap && m_wrapWidth != -1)
        widest = std::min(widest, m_wrapWidth);
    const int page = VisibleColumnCount();
    if (widest <= page && m_offset > 0)
        ScrollLeftToColumn(0);
    QScrollBar* bar = horizontalScrollBar();
    const QSignalBlocker block(bar);
    bar->setRange(0, std::max(0, widest - page));
    bar->setPageStep(std::max(1, page));
    bar->setValue(m_offset);
    bar->setEnabled(widest > page);
}

void CTextWnd::OnScrollAction(Qt::Orientation which, int action)
{
    const bool vertical = which == Qt::Vertical;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int current = vertical ? m_topRow : m_offset;
    const int page = std::max(1, vertical ? VisibleRowCount() : VisibleColumnCount());
    int total = vertical ? GetScreenLineCount() : LongestLineLength();
    if (!vertical && m_wordWrap && m_wrapWidth != -1)
        total = std::min(total, m_wrapWidth);
    int target;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: target = current + 1; break;
    case QAbstractSlider::SliderSingleStepSub: target = current - 1; break;
    case QAbstractSlider::SliderPageStepAdd: target = current + std::max(1, page - 1); break;
    case QAbstractSlider::SliderPageStepSub: target = current - std::max(1, page - 1); break;
    case QAbstractSlider::SliderToMinimum: target = 0; break;
    case QAbstractSlider::SliderToMaximum: target = total - page + 1; break;
    case QAbstractSlider::SliderMove: target = bar->sliderPosition(); break;
    default: return;
    }
    target = std::clamp(target, 0, std::max(0, total - 1));
    if (vertical)
        ScrollTopToRow(target);
    else
        ScrollLeftToColumn(target);
    if (action != QAbstractSlider::SliderMove)
        bar->setSliderPosition(std::min(target, bar->maximum()));
}

void CTextWnd::scrollContentsBy(int, int)
{
    // The bars' requests arrive through OnScrollAction; nothing to do for their value changes.
}

void CTextWnd::ScrollIntoView(TextPos pos)
{
    pos = ClampPosition(pos);
    const int row = RowOfPosition(pos);
    const int visible = VisibleRowCount();
    int top = m_topRow;
    if (row >= top + visible)
        top = row - visible + 1;
    if (row < top)
        top = row;
    top = std::clamp(top, 0, std::max(0, GetScreenLineCount() - 1));
    if (top != m_topRow)
        ScrollTopToRow(top);
    if (!m_wordWrap) {
        const int column = DisplayColumn(pos);
        const int columns = VisibleColumnCount();
        int offset = m_offset;
        if (column > offset + columns)
            offset = column - columns;
        if (column < offset)
            offset = column;
        offset = std::clamp(offset, 0, std::max(0, LongestLineLength() - 1));
        if (offset != m_offset)
            ScrollLeftToColumn(offset);
    }
}

void CTextWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!m_wordWrap || VisibleColumnCount() == m_lastWrapColumns) {
        RecalcVertScrollBar();
        RecalcHorzScrollBar();
        PlaceCaret();
        return;
    }
    // The rows were laid out for the old width: find the top text with them before they go.
    const TextPos top = ClampPosition(RowStartPosition(m_topRow));
    NewLayoutGeneration();
    m_cache.ForgetRowCounts(0);
    m_lastWrapColumns = VisibleColumnCount();
    m_topRow = std::clamp(RowOfPosition(top), 0, std::max(0, GetScreenLineCount() - 1));
    m_topLine = LineOfRow(m_topRow);
    RecalcVertScrollBar();
    RecalcHorzScrollBar();
    PlaceCaret();
    viewport()->update();
}
