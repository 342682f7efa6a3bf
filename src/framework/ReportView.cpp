#include "framework/ReportView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace framework {

void SetUpReportView(QTableView& view, QAbstractItemView::SelectionMode selection)
{
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(selection);
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setTabKeyNavigation(false);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
    view.horizontalHeader()->setHighlightSections(false);
    view.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int FirstSelectedRow(const QAbstractItemView& view)
{
    int first = -1;
    if (const QItemSelectionModel* selection = view.selectionModel())
        for (const QModelIndex& i : selection->selectedRows())
            if (first < 0 || i.row() < first)
                first = i.row();
    return first;
}

}  // namespace framework
