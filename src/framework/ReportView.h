// The report-style list the panes show (the area list, the message list): whole rows selected,
// no grid, no editing, fixed row heights from the font, headers aligned left.
#pragma once

#include <QAbstractItemView>

class QTableView;

namespace framework {

/// Gives `view` the look and behaviour of a report list with the given selection mode.
void SetUpReportView(QTableView& view, QAbstractItemView::SelectionMode selection);

/// The topmost selected row of a report list, or -1 when no row is selected.
int FirstSelectedRow(const QAbstractItemView& view);

}  // namespace framework
