// Drawing and input of the area list.

#include "app/EchoList.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "config/Settings.h"
#include "framework/CellText.h"
#include "framework/ReportView.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"

std::string AreaDisplayName(const std::string& tag)
{
    std::string name = tag;
    if (!name.empty() && (name.back() == '\\' || name.back() == '/'))
        name.pop_back();
    const size_t cut = name.find_last_of("\\/");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

CEchoListModel::CEchoListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CEchoListModel::SetItemCount(int count)
{
    const TSettings& settings = GlobalSettings();
    count = std::max(0, std::min(count, int(settings.AreaCount())));
    beginResetModel();
    m_ticks.resize(size_t(count), {false, nullptr});
    for (size_t i = 0; i < m_ticks.size(); ++i)
        m_ticks[i].second = settings.areas[i].get();
    endResetModel();
}

void CEchoListModel::SetTicks(const TAreaTicks& ticks)
{
    for (size_t i = 0; i < ticks.size() && i < m_ticks.size(); ++i)
        m_ticks[i].first = ticks[i].first;
    RefreshRows();
}

void CEchoListModel::FlipTick(int row)
{
    if (row < 0 || row >= int(m_ticks.size()))
        return;
    m_ticks[size_t(row)].first = !m_ticks[size_t(row)].first;
    emit dataChanged(index(row, 0), index(row, 1));
}

TEchoArea* CEchoListModel::AreaAt(int row) const
{
    return row >= 0 && row < int(m_ticks.size()) ? m_ticks[size_t(row)].second : nullptr;
}

void CEchoListModel::RefreshRows()
{
    if (!m_ticks.empty())
        emit dataChanged(index(0, 0), index(int(m_ticks.size()) - 1, 1));
}

int CEchoListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_ticks.size()); }

int CEchoListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant CEchoListModel::data(const QModelIndex& index, int role) const
{
    const TEchoArea* area = AreaAt(index.row());
    if (!area)
        return {};
    if (role == Qt::DisplayRole) {
        if (index.column() == 0)
            return framework::FromAnsi(AreaDisplayName(area->Tag()));
        return framework::FromAnsi(area->Description());
    }
    if (role == Qt::CheckStateRole && index.column() == 0)
        return m_ticks[size_t(index.row())].first ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant CEchoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return QStringLiteral("Название");
    if (section == 1)
        return QStringLiteral("Описание");
    return {};
}

CEchoListDelegate::CEchoListDelegate(const CEchoListModel& model, bool checkBoxes, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_checkBoxes(checkBoxes)
{
}

void CEchoListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TEchoArea* area = m_model.AreaAt(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    painter->save();
    painter->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    QRect textRect = option.rect;
    QFont font = option.font;
    if (index.column() == 0) {
        if (m_checkBoxes) {
            const int side = option.rect.height();
            QStyleOptionButton box;
            box.rect = QRect(option.rect.left(), option.rect.top(), side, side).adjusted(2, 2, -2, -2);
            box.state = QStyle::State_Enabled |
                        (m_model.Ticks()[size_t(index.row())].first ? QStyle::State_On : QStyle::State_Off);
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
            textRect.setLeft(textRect.left() + side);
        }
        if (area && area->NewCount() != 0)
            font.setBold(true);
    }
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const QString text = framework::FitCellText(index.data(Qt::DisplayRole).toString(), metrics, textRect.width());
    painter->drawText(textRect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

CEchoList::CEchoList(bool checkBoxes, QWidget* parent) : QTableView(parent), m_model(this), m_checkBoxes(checkBoxes)
{
    setObjectName(QStringLiteral("id1"));
    setModel(&m_model);
    setItemDelegate(new CEchoListDelegate(m_model, checkBoxes, this));
    framework::SetUpReportView(*this, QAbstractItemView::SingleSelection);
    setColumnWidth(0, 150);
    setColumnWidth(1, 200);
    m_model.SetItemCount(int(GlobalSettings().AreaCount()));
    if (m_model.rowCount() > 0)
        scrollTo(m_model.index(0, 0));
}

int CEchoList::SelectedRow() const { return framework::FirstSelectedRow(*this); }

TEchoArea* CEchoList::SelectedArea() const { return m_model.AreaAt(SelectedRow()); }

void CEchoList::SelectOnly(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    const QModelIndex index = m_model.index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}


int CEchoList::RowsPerPage() const
{
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

void CEchoList::SetEmptyHint(const QString& hint)
{
    m_emptyHint = hint;
    viewport()->update();
}

void CEchoList::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)
        m_model.FlipTick(SelectedRow());
}

// Typing a character does not move the selection.
void CEchoList::keyboardSearch(const QString&) {}

void CEchoList::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_model.FlipTick(SelectedRow());
}

void CEchoList::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (m_model.rowCount() > 0 || m_emptyHint.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                     m_emptyHint);
}
