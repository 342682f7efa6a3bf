// The "..." fitting of list cells.

#include "framework/CellText.h"

#include <algorithm>

namespace framework {

QString FitCellText(const QString& text, const QFontMetrics& metrics, int columnWidth)
{
    const int limit = columnWidth - 4;
    if (metrics.horizontalAdvance(text) < limit)
        return text;
    QString fitted = text;
    fitted.chop(std::min<qsizetype>(3, fitted.size()));
    fitted += QStringLiteral("...");
    // Keep at least the dots themselves.
    while (fitted.size() > 3 && metrics.horizontalAdvance(fitted.left(fitted.size() - 1)) >= limit)
        fitted.remove(fitted.size() - 4, 1);
    return fitted;
}

}  // namespace framework
