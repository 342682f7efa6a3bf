// Painting of lines and rows.
//
// A row is drawn as consecutive parts: each colour block (or the piece of it inside the row) is
// cut at the selection bounds, and each part is filled with its background and its characters are
// drawn over it. Only the cells inside the visible width are turned into characters, so a very long
// line costs a walk over its bytes but never a string of its whole length.

#include "textview/TextRenderer.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

TextRenderer::TextRenderer()
{
    m_colours.fill(QColor(Qt::black));
    SetFont(QFont());
}

void TextRenderer::SetFont(const QFont& font)
{
    m_fonts[0] = font;
    m_fontMade = {true, false, false, false};
    const QFontMetrics metrics(font);
    m_charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('X')));
    m_lineHeight = std::max(1, metrics.height());
    m_ascent = metrics.ascent();
}

const QFont& TextRenderer::FontFor(ColourClass cls, const TLinePaint& job)
{
    const uint32_t bit = 1u << unsigned(cls);
    const size_t k = ((job.boldClasses & bit) ? 1 : 0) + ((job.italicClasses & bit) ? 2 : 0);
    if (!m_fontMade[k]) {
        QFont f = m_fonts[0];
        f.setWeight(k & 1 ? QFont::Bold : QFont::Normal);
        f.setItalic(k & 2);
        m_fonts[k] = f;
        m_fontMade[k] = true;
    }
    return m_fonts[k];
}

int TextRenderer::CellWidth(const TLinePaint& job, int i, int column) const
{
    if (job.text[i] == '\t')
        return job.tabs.TabWidth(column);
    if (!job.chars)
        return 1;
    return job.chars->IsTrailByte(i) ? 0 : job.chars->Cells(i);
}

// A multibyte text is drawn a run at a time where every character is one ASCII byte, and one
// character (with its combining marks) at a time elsewhere, each at the x of its first cell: the
// font's glyphs for other scripts, often from a fallback font, need not be one cell wide.
void TextRenderer::PaintCharacters(QPainter& painter, int baseline, int left, const TLinePaint& job, int from,
                                   int to, int column, int rowStartColumn)
{
    int i = from;
    int c = column;
    while (i < to) {
        int end = i;
        int ce = c;
        while (end < to && (unsigned char)job.text[end] < 0x80 && job.text[end] != '\t' &&
               (end + 1 >= to || !job.chars->IsTrailByte(end + 1))) {
            ++end;
            ++ce;
        }
        if (end == i) {
            // One character: its lead byte and every byte that continues it.
            const int width = CellWidth(job, i, c);
            ++end;
            while (end < to && job.chars->IsTrailByte(end))
                ++end;
            ce = c + width;
        }
        m_bytes.clear();
        ExpandTabsFrom(job.text, i, end - i, c, job.tabs, job.chars, m_bytes);
        if (m_bytes.find_first_not_of(' ') != std::string::npos)
            painter.drawText(QPoint(left + (c - rowStartColumn) * m_charWidth, baseline), job.toDisplay(m_bytes));
        i = end;
        c = ce;
    }
}

void TextRenderer::PaintVoid(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, Colour(ColourClass::Void));
}

void TextRenderer::PaintLine(QPainter& painter, const QRect& lineRect, const QRect& clip, const TLinePaint& job)
{
    const QColor background = job.background.value_or(Colour(ColourClass::Background));
    const QColor& rest = job.drawWhitespace ? background : Colour(ColourClass::Void);
    const int left = lineRect.left() - job.horizontalOffset * m_charWidth;
    if (job.text == nullptr || job.length <= 0) {
        QRect row(lineRect.left(), lineRect.top(), lineRect.width(), m_lineHeight);
        if (job.endSelected) {
            const QRect cell(left, row.top(), m_charWidth, m_lineHeight);
            painter.fillRect(cell, Colour(ColourClass::SelectedBackground));
            row.setLeft(std::max(row.left(), cell.right() + 1));
        }
        painter.fillRect(row, rest);
        return;
    }

    static const std::vector<int> kNoBreaks;
    const std::vector<int>& breaks = job.breaks ? *job.breaks : kNoBreaks;
    const int rows = int(breaks.size()) + 1;
    int column = 0;  // display column at the start of the current row, counted from the line's start
    for (int r = 0; r < rows; ++r) {
        const int rowStart = r == 0 ? 0 : breaks[size_t(r - 1)];
        const int rowEnd = r + 1 < rows ? breaks[size_t(r)] : job.length;
        const QRect rowRect(lineRect.left(), lineRect.top() + r * m_lineHeight, lineRect.width(), m_lineHeight);
        if (rowRect.top() > clip.bottom())
            break;
        if (rowRect.bottom() < clip.top()) {
            for (int i = rowStart; i < rowEnd; ++i)
                column += CellWidth(job, i, column);
            continue;
        }
        // Glyphs that reach beyond their cell stay inside their row.
        painter.save();
        painter.setClipRect(rowRect, Qt::IntersectClip);
        column = PaintRow(painter, rowRect, left, job, rowStart, rowEnd, column, r + 1 == rows);
        painter.restore();
    }
}

int TextRenderer::PaintRow(QPainter& painter, const QRect& rowRect, int left, const TLinePaint& job,
                           int rowStart, int rowEnd, int rowStartColumn, bool lastRow)
{
    const QColor background = job.background.value_or(Colour(ColourClass::Background));
    const std::vector<TColourBlock>& blocks = *job.blocks;
    // The block that holds the row's first byte.
    size_t b = size_t(std::upper_bound(blocks.begin(), blocks.end(), rowStart,
                                       [](int pos, const TColourBlock& blk) { return pos < blk.start; }) -
                      blocks.begin());
    b = b > 0 ? b - 1 : 0;
    int column = rowStartColumn;
    int i = rowStart;
    while (i < rowEnd) {
        const int blockEnd = std::min(rowEnd, b + 1 < blocks.size() ? blocks[b + 1].start : job.length);
        const ColourClass cls = blocks[b].cls;
        const QColor text = job.textColour.value_or(Colour(cls));
        while (i < blockEnd) {
            const bool selected = i >= job.selStart && i < job.selEnd;
            int partEnd = blockEnd;
            if (selected)
                partEnd = std::min(partEnd, job.selEnd);
            else if (i < job.selStart)
                partEnd = std::min(partEnd, job.selStart);
            if (selected)
                column = PaintPart(painter, rowRect, left, job, i, partEnd, column, rowStartColumn,
                                   Colour(ColourClass::SelectedBackground), Colour(ColourClass::SelectedText), cls);
            else
                column = PaintPart(painter, rowRect, left, job, i, partEnd, column, rowStartColumn, background, text, cls);
            i = partEnd;
        }
        ++b;
    }
    int x = left + (column - rowStartColumn) * m_charWidth;
    if (lastRow && job.endSelected) {
        painter.fillRect(QRect(x, rowRect.top(), m_charWidth, m_lineHeight), Colour(ColourClass::SelectedBackground));
        x += m_charWidth;
    }
    x = std::max(x, rowRect.left());
    if (x <= rowRect.right())
        painter.fillRect(QRect(x, rowRect.top(), rowRect.right() - x + 1, m_lineHeight),
                         job.drawWhitespace ? background : Colour(ColourClass::Void));
    return column;
}

int TextRenderer::PaintPart(QPainter& painter, const QRect& rowRect, int left, const TLinePaint& job, int from,
                            int to, int column, int rowStartColumn, const QColor& background, const QColor& text,
                            ColourClass cls)
{
    // Cells of the row that can be seen: [firstCell, endCell).
    const int firstCell = std::max(0, (rowRect.left() - left) / m_charWidth);
    const int endCell = (rowRect.right() + 1 - left + m_charWidth - 1) / m_charWidth;

    int c = column;
    int j = from;
    while (j < to) {
        const int w = CellWidth(job, j, c);
        if (c - rowStartColumn + w > firstCell)
            break;
        c += w;
        ++j;
    }
    int k = j;
    int ck = c;
    while (k < to && ck - rowStartColumn < endCell) {
        ck += CellWidth(job, k, ck);
        ++k;
    }
    while (k < to && job.chars && job.chars->IsTrailByte(k))
        ++k;
    if (k > j) {
        const int x = left + (c - rowStartColumn) * m_charWidth;
        painter.fillRect(QRect(x, rowRect.top(), (ck - c) * m_charWidth, m_lineHeight), background);
        painter.setFont(FontFor(cls, job));
        painter.setPen(text);
        if (!job.chars) {
            m_bytes.clear();
            ExpandTabsFrom(job.text, j, k - j, c, job.tabs, job.chars, m_bytes);
            painter.drawText(QPoint(x, rowRect.top() + m_ascent), job.toDisplay(m_bytes));
        } else {
            PaintCharacters(painter, rowRect.top() + m_ascent, left, job, j, k, c, rowStartColumn);
        }
    }
    for (int m = k; m < to; ++m)
        ck += CellWidth(job, m, ck);
    return ck;
}
