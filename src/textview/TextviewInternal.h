// Helpers that the text view's source files share.
#pragma once

#include <algorithm>
#include <vector>

/// Index of the row, among the row starts of a line, that holds byte `x`; the line's end is on the
/// last row.
inline int RowIndexOf(const std::vector<int>& starts, int x)
{
    return int(std::upper_bound(starts.begin(), starts.end(), x) - starts.begin()) - 1;
}
