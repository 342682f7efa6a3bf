// The per-line layout cache of a text view.

#include "textview/TextLayoutCache.h"

#include <algorithm>

void TextLayoutCache::Reset(int lineCount)
{
    if (lineCount < 0)
        lineCount = 0;
    m_rows.assign(size_t(lineCount), -1);
    m_widths.assign(size_t(lineCount), -1);
    m_firstRow.assign(size_t(lineCount) + 1, 0);
    m_prefixValid = 0;
    m_longest = -1;
}

void TextLayoutCache::Resize(int lineCount, int keepBefore)
{
    if (lineCount < 0)
        lineCount = 0;
    keepBefore = std::clamp(keepBefore, 0, std::min(lineCount, LineCount()));
    m_rows.resize(size_t(lineCount));
    m_widths.resize(size_t(lineCount));
    std::fill(m_rows.begin() + keepBefore, m_rows.end(), -1);
    std::fill(m_widths.begin() + keepBefore, m_widths.end(), -1);
    m_firstRow.resize(size_t(lineCount) + 1);
    Lower(keepBefore);
    m_longest = -1;
}

void TextLayoutCache::ForgetLine(int line)
{
    if (line < 0 || line >= LineCount())
        return;
    m_rows[size_t(line)] = -1;
    m_widths[size_t(line)] = -1;
    Lower(line);
    m_longest = -1;
}

void TextLayoutCache::RemeasureLine(int line, const LineMeasure& rows)
{
    if (line < 0 || line >= LineCount())
        return;
    m_widths[size_t(line)] = -1;
    m_longest = -1;
    int& n = m_rows[size_t(line)];
    const int old = n;
    n = std::max(1, rows(line));
    if (old != n)
        Lower(line);
}

void TextLayoutCache::ForgetRowCounts(int from)
{
    from = std::clamp(from, 0, LineCount());
    std::fill(m_rows.begin() + from, m_rows.end(), -1);
    Lower(from);
}

void TextLayoutCache::ForgetWidths()
{
    std::fill(m_widths.begin(), m_widths.end(), -1);
    m_longest = -1;
}

int TextLayoutCache::RowCount(int line, const LineMeasure& rows)
{
    if (line < 0 || line >= LineCount())
        return 1;
    int& n = m_rows[size_t(line)];
    if (n < 0)
        n = std::max(1, rows(line));
    return n;
}

int TextLayoutCache::FirstRowOfLine(int line, const LineMeasure& rows)
{
    line = std::clamp(line, 0, LineCount());
    while (m_prefixValid < line) {
        m_firstRow[size_t(m_prefixValid) + 1] = m_firstRow[size_t(m_prefixValid)] + RowCount(m_prefixValid, rows);
        ++m_prefixValid;
    }
    return m_firstRow[size_t(line)];
}

int TextLayoutCache::LineOfRow(int row, const LineMeasure& rows, int& rowInLine)
{
    rowInLine = 0;
    const int lines = LineCount();
    if (lines == 0)
        return 0;
    if (row < 0)
        row = 0;
    // Extend the running sum until it passes the row (or covers every line).
    while (m_prefixValid < lines && m_firstRow[size_t(m_prefixValid)] <= row)
        FirstRowOfLine(m_prefixValid + 1, rows);
    const auto begin = m_firstRow.begin();
    const auto end = begin + m_prefixValid + 1;
    int line = int(std::upper_bound(begin, end, row) - begin) - 1;
    if (line >= lines) {
        line = lines - 1;
        rowInLine = RowCount(line, rows) - 1;
        return line;
    }
    rowInLine = row - m_firstRow[size_t(line)];
    return line;
}

int TextLayoutCache::DisplayLength(int line, const LineMeasure& width)
{
    if (line < 0 || line >= LineCount())
        return 0;
    int& w = m_widths[size_t(line)];
    if (w < 0)
        w = width(line);
    return w;
}

int TextLayoutCache::LongestLine(const LineMeasure& width)
{
    if (m_longest < 0) {
        int longest = 0;
        for (int line = 0; line < LineCount(); ++line)
            longest = std::max(longest, DisplayLength(line, width));
        m_longest = longest;
    }
    return m_longest;
}
