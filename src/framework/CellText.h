// Fitting a text into a list cell: a text as wide as the cell (less a margin) or wider is cut and
// ends in "...". Shared by the owner-drawn lists.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace framework {

/// `text` fitted into a column `columnWidth` pixels wide: unchanged when it is narrower than the
/// column minus 4 pixels; else its last three characters become "...", and then, while the text
/// without its last dot is still at least that wide, the character before the dots is dropped.
QString FitCellText(const QString& text, const QFontMetrics& metrics, int columnWidth);

}  // namespace framework
