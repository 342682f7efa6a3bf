// Drawing and input of the message list.

#include "app/MsgList.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "app/MsgListColors.h"
#include "app/ReadingHost.h"
#include "config/Settings.h"
#include "framework/CellText.h"
#include "framework/ReportView.h"
#include "model/EchoArea.h"
#include "model/LastReadMark.h"

namespace {

QColor ColorOf(TColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

constexpr int kColumnWidths[CMsgListModel::kColumnCount] = {50, 150, 150, 250, 75, 150, 150};

}  // namespace

CMsgListDelegate::CMsgListDelegate(const CMsgListModel& model, bool inSearch, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_inSearch(inSearch)
{
}

void CMsgListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TSettings& settings = GlobalSettings();
    const TMsgRow& row = m_model.Row(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    const TEchoArea* area = m_model.Area();
    const int areaType = area ? area->TypeCode() : 1;
    const TMsgListColor back = RowBackgroundColor(row.header, row.read, areaType, selected, m_inSearch);
    const TMsgListColor fore = CellTextColor(row.header, index.column(), selected, settings.names);

    painter->save();
    painter->fillRect(option.rect, ColorOf(settings.msgListColors[size_t(back)]));
    QColor pen = ColorOf(settings.msgListColors[size_t(fore)]);
    if (!settings.twits.hide && settings.twits.IsTwit(row.header)) {
        // A twit's message: its text halfway to the background.
        const QColor bg = ColorOf(settings.msgListColors[size_t(back)]);
        pen = QColor((pen.red() + bg.red()) / 2, (pen.green() + bg.green()) / 2, (pen.blue() + bg.blue()) / 2);
    }
    painter->setPen(pen);
    painter->setFont(option.font);
    const QString text = framework::FitCellText(index.data(Qt::DisplayRole).toString(), option.fontMetrics,
                                                option.rect.width());
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      text);
    painter->restore();
}

CMsgList::CMsgList(QWidget* parent) : QTableView(parent), m_model(this)
{
    setObjectName(QStringLiteral("id2"));
    setModel(&m_model);
    setItemDelegate(new CMsgListDelegate(m_model, false, this));
    framework::SetUpReportView(*this, QAbstractItemView::ExtendedSelection);
    horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < CMsgListModel::kColumnCount; ++c)
        setColumnWidth(c, kColumnWidths[c]);
    // The subject takes the width the other columns leave; they are resized by the user.
    horizontalHeader()->setSectionResizeMode(CMsgListModel::kSubject, QHeaderView::Stretch);
    horizontalHeader()->setMinimumSectionSize(24);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { emit msgListDblClick(FirstSelectedRow()); });
}

void CMsgList::SetArea(int index)
{
    TSettings& settings = GlobalSettings();
    TEchoArea* area = index >= 0 && size_t(index) < settings.AreaCount() ? settings.areas[size_t(index)].get() : nullptr;
    m_model.SetArea(area);
    const int count = m_model.rowCount();
    if (count == 0 && m_host)
        m_host->FillChainList(nullptr, nullptr);
    if (!area)
        return;
    area->SetNewCount(0);
    int row = int(LastReadPosition(*area, settings.names.empty() ? std::string() : settings.names.front()));
    if (row >= count)
        row = count - 1;
    if (row >= 0)
        SelectOnly(row);
    if (m_host)
        m_host->SetAreaTitle(area->Tag(), area->ReadOnly());
}

int CMsgList::FirstSelectedRow() const { return framework::FirstSelectedRow(*this); }

std::vector<int> CMsgList::SelectedRows() const
{
    std::vector<int> out;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        out.push_back(i.row());
    std::sort(out.begin(), out.end());
    return out;
}

void CMsgList::SelectOnly(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    const QModelIndex index = m_model.index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

int CMsgList::RowsPerPage() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

void CMsgList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit msgListDblClick(FirstSelectedRow());
        return;
    }
    QTableView::keyPressEvent(event);
}

// Typing a character does not move the selection.
void CMsgList::keyboardSearch(const QString&) {}

void CMsgList::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_popup)
        m_popup->popup(event->globalPos());
}
