// What a text view remembers of its lines' layout: the number of screen rows of each line, the
// display width of each line, the widest line, and the first screen row of each line as a running
// sum. A view keeps one of these for itself, because rows depend on its own width and settings.
//
// Nothing is computed ahead: an entry is filled the first time it is asked for, through the
// function the view passes in, and a change forgets only the entries it can have touched. The
// running sum is valid up to a watermark that a change moves down to the changed line, so finding
// the line of a screen row is a binary search once the sum reaches that far.
#pragma once

#include <functional>
#include <vector>

class TextLayoutCache {
public:
    using LineMeasure = std::function<int(int line)>;

    /// Number of lines the cache covers.
    int LineCount() const { return int(m_rows.size()); }
    /// Forgets everything and covers `lineCount` lines.
    void Reset(int lineCount);
    /// Covers `lineCount` lines, keeping what is known of the lines before `keepBefore` and
    /// forgetting the rest.
    void Resize(int lineCount, int keepBefore);
    /// Forgets the row count and the width of one line.
    void ForgetLine(int line);
    /// Forgets the width of one line and measures its rows again with `rows`. The running sum
    /// below the line stays valid when the line keeps its number of rows, as it does for most
    /// edits inside a line.
    void RemeasureLine(int line, const LineMeasure& rows);
    /// Forgets the row counts of every line from `from` on.
    void ForgetRowCounts(int from = 0);
    /// Forgets every line's width and the widest line.
    void ForgetWidths();
    /// Forgets the widest line only.
    void ForgetLongest() { m_longest = -1; }

    /// Rows of a line (at least 1), measured with `rows` when not known.
    int RowCount(int line, const LineMeasure& rows);
    /// The first row of `line`; for `line` = LineCount() the total of rows.
    int FirstRowOfLine(int line, const LineMeasure& rows);
    int TotalRows(const LineMeasure& rows) { return FirstRowOfLine(LineCount(), rows); }
    /// The line that holds screen row `row` and the row's index within it. A row past the last
    /// one gives the last row of the last line; no lines give line 0, row 0.
    int LineOfRow(int row, const LineMeasure& rows, int& rowInLine);

    /// Display width of a line, measured with `width` when not known.
    int DisplayLength(int line, const LineMeasure& width);
    /// The widest display width over all lines.
    int LongestLine(const LineMeasure& width);

private:
    void Lower(int line)
    {
        if (m_prefixValid > line)
            m_prefixValid = line;
    }

    std::vector<int> m_rows;      // -1 = not known
    std::vector<int> m_widths;    // -1 = not known
    std::vector<int> m_firstRow;  // m_firstRow[k] = rows of the lines before k, valid for k <= m_prefixValid
    int m_prefixValid = 0;
    int m_longest = -1;
};
