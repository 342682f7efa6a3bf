// The text view's input: the caret moves of the keyboard and of the viewer's commands, and the
// keyboard, mouse and focus events.

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <vector>

#include "framework/VirtualKeyMap.h"
#include "textview/TextWnd.h"
#include "textview/TextviewInternal.h"

void CTextWnd::MoveCaret(CaretMove move, bool extend)
{
    TextPos first;
    TextPos last;
    GetSelection(first, last);
    const bool selection = IsSelection();
    TextPos pos = ClampPosition(m_caret);
    const int lastLine = GetLineCount() - 1;
    const char* text = LineText(pos.y);
    const int length = GetLineLength(pos.y);
    bool vertical = false;
    switch (move) {
    case CaretMove::Left:
        if (selection && !extend) {
            pos = first;
        } else if (pos.x > 0) {
            // Onto the lead byte of the character before.
            --pos.x;
            while (pos.x > 0 && IsTrailByte(pos.y, pos.x))
                --pos.x;
        } else if (pos.y > 0) {
            pos = TextPos(GetLineLength(pos.y - 1), pos.y - 1);
        }
        break;
    case CaretMove::Right:
        if (selection && !extend) {
            pos = last;
        } else if (pos.x < length) {
            ++pos.x;
            while (pos.x < length && IsTrailByte(pos.y, pos.x))
                ++pos.x;
        } else if (pos.y < lastLine) {
            pos = TextPos(0, pos.y + 1);
        }
        break;
    case CaretMove::WordLeft: {
        if (pos.x == 0) {
            if (pos.y == 0)
                break;
            pos = TextPos(GetLineLength(pos.y - 1), pos.y - 1);
        }
        const char* t = LineText(pos.y);
        if (!t)
            break;
        while (pos.x > 0 && IsBlankChar((unsigned char)t[pos.x - 1]))
            --pos.x;
        if (pos.x > 0 && IsWordChar((unsigned char)t[pos.x - 1], CodePage())) {
            while (pos.x > 0 && IsWordChar((unsigned char)t[pos.x - 1], CodePage()))
                --pos.x;
        } else {
            while (pos.x > 0 && !IsBlankChar((unsigned char)t[pos.x - 1]) &&
                   !IsWordChar((unsigned char)t[pos.x - 1], CodePage()))
                --pos.x;
        }
        break;
    }
    case CaretMove::WordRight: {
        if (pos.x >= length) {
            if (pos.y < lastLine)
                pos = TextPos(0, pos.y + 1);
            break;
        }
        if (IsWordChar((unsigned char)text[pos.x], CodePage())) {
            while (pos.x < length && IsWordChar((unsigned char)text[pos.x], CodePage()))
                ++pos.x;
        } else {
            while (pos.x < length && !IsBlankChar((unsigned char)text[pos.x]) &&
                   !IsWordChar((unsigned char)text[pos.x], CodePage()))
                ++pos.x;
        }
        while (pos.x < length && IsBlankChar((unsigned char)text[pos.x]))
            ++pos.x;
        break;
    }
    case CaretMove::Up:
    case CaretMove::Down: {
        vertical = true;
        if (selection && !extend) {
            pos = move == CaretMove::Up ? first : last;
            m_idealColumn = DisplayColumn(pos);
        }
        if (m_idealColumn < 0)
            m_idealColumn = DisplayColumn(pos);
        const int row = RowOfPosition(pos) + (move == CaretMove::Up ? -1 : 1);
        if (row >= 0 && row < GetScreenLineCount())
            pos = PositionInRow(row, m_idealColumn);
        break;
    }
    case CaretMove::Home: {
        std::vector<int> starts;
        RowStarts(pos.y, starts);
        const int r = std::max(0, RowIndexOf(starts, pos.x));
        const int rowStart = starts[size_t(r)];
        const int rowEnd = r + 1 < int(starts.size()) ? starts[size_t(r) + 1] : length;
        int firstNonBlank = rowStart;
        while (text && firstNonBlank < rowEnd && IsBlankChar((unsigned char)text[firstNonBlank]))
            ++firstNonBlank;
        pos.x = (firstNonBlank == rowEnd || pos.x == firstNonBlank) ? rowStart : firstNonBlank;
        break;
    }
    case CaretMove::End: {
        std::vector<int> starts;
        RowStarts(pos.y, starts);
        const int r = std::max(0, RowIndexOf(starts, pos.x));
        pos.x = r + 1 < int(starts.size()) ? starts[size_t(r) + 1] - 1 : length;
        break;
    }
    case CaretMove::TextStart:
        pos = TextPos(0, 0);
        break;
    case CaretMove::TextEnd:
        pos = TextPos(GetLineLength(lastLine), lastLine);
        break;
    case CaretMove::PageUp:
    case CaretMove::PageDown: {
        vertical = true;
        const int step = std::max(1, VisibleRowCount() - 1) * (move == CaretMove::PageUp ? -1 : 1);
        const int rows = GetScreenLineCount();
        if (m_idealColumn < 0)
            m_idealColumn = DisplayColumn(pos);
        const int caretRow = std::clamp(RowOfPosition(pos) + step, 0, std::max(0, rows - 1));
        ScrollTopToRow(std::clamp(m_topRow + step, 0, std::max(0, rows - 1)));
        pos = PositionInRow(caretRow, m_idealColumn);
        break;
    }
    }
    m_caret = ClampPosition(pos);
    if (!vertical)
        m_idealColumn = DisplayColumn(m_caret);
    if (!extend)
        m_anchor = m_caret;
    ScrollIntoView(m_caret);
    PlaceCaret();
    SetSelection(m_anchor, m_caret);
}

// ---- Keyboard, mouse, focus ----

bool CTextWnd::HandleNavigationKey(QKeyEvent* event)
{
    if (!m_buffer)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left: MoveCaret(ctrl ? CaretMove::WordLeft : CaretMove::Left, shift); return true;
    case Qt::Key_Right: MoveCaret(ctrl ? CaretMove::WordRight : CaretMove::Right, shift); return true;
    case Qt::Key_Up: MoveCaret(CaretMove::Up, shift); return true;
    case Qt::Key_Down: MoveCaret(CaretMove::Down, shift); return true;
    case Qt::Key_Home: MoveCaret(ctrl ? CaretMove::TextStart : CaretMove::Home, shift); return true;
    case Qt::Key_End: MoveCaret(ctrl ? CaretMove::TextEnd : CaretMove::End, shift); return true;
    case Qt::Key_PageUp: MoveCaret(CaretMove::PageUp, shift); return true;
    case Qt::Key_PageDown: MoveCaret(CaretMove::PageDown, shift); return true;
    default: break;
    }
    // Letters by their key, whatever the keyboard layout types on it.
    const uint16_t vk = framework::VirtualKeyOf(*event);
    if (ctrl && !shift && (vk == 'C' || vk == 0x2D /* Insert */)) {
        Copy();
        return true;
    }
    if (ctrl && !shift && vk == 'A') {
        SelectAll();
        return true;
    }
    return false;
}

void CTextWnd::keyPressEvent(QKeyEvent* event)
{
    if (HandleNavigationKey(event)) {
        if (event->modifiers() & Qt::ShiftModifier)
            OfferPrimarySelection();
        event->accept();
    }
    else
        event->ignore();
}

void CTextWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint() + QPoint(CharWidth() / 2, 0);
    m_caret = PointToTextPos(point);
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_caret;
    if (event->modifiers() & Qt::ControlModifier) {
        m_wordMode = true;
        TextPos start;
        WidenToWords(m_anchor, m_caret, start, m_caret);
        SetSelection(start, m_caret);
    } else {
        m_wordMode = false;
        SetSelection(m_anchor, m_caret);
    }
    m_mouseSelecting = true;
    setFocus(Qt::MouseFocusReason);
    m_idealColumn = DisplayColumn(m_caret);
    PlaceCaret();
}

void CTextWnd::MouseSelectTo(QPoint point)
{
    const TextPos pos = PointToTextPos(point + QPoint(CharWidth() / 2, 0));
    if (m_wordMode) {
        TextPos start;
        WidenToWords(m_anchor, pos, start, m_caret);
        SetSelection(start, m_caret);
    } else {
        m_caret = pos;
        SetSelection(m_anchor, m_caret);
    }
    m_idealColumn = DisplayColumn(m_caret);
    PlaceCaret();
}

void CTextWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mouseSelecting && (event->buttons() & Qt::LeftButton))
        MouseSelectTo(event->position().toPoint());
}

void CTextWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_mouseSelecting || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    MouseSelectTo(event->position().toPoint());
    ScrollIntoView(m_caret);
    m_mouseSelecting = false;
    OfferPrimarySelection();
}

void CTextWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const TextPos pos = PointToTextPos(event->position().toPoint());
    const bool onWord = IsWordCharAt(pos);
    const TextPos start = onWord ? WordStart(pos) : pos;
    const TextPos end = onWord ? WordEnd(pos) : pos;
    m_anchor = start;
    m_caret = end;
    SetSelection(start, end);
    m_mouseSelecting = true;
    m_wordMode = true;
    m_idealColumn = DisplayColumn(m_caret);
    PlaceCaret();
}

void CTextWnd::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_focused = true;
    emit focusGained();
    if (IsSelection()) {
        TextPos first;
        TextPos last;
        GetSelection(first, last);
        InvalidateLines(first.y, last.y);
    }
    PlaceCaret();
}

void CTextWnd::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_focused = false;
    m_mouseSelecting = false;
    if (IsSelection()) {
        TextPos first;
        TextPos last;
        GetSelection(first, last);
        InvalidateLines(first.y, last.y);
    }
    PlaceCaret();
}
