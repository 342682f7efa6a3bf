// Drawing and input of the area list.

#include "app/EchoList.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cstring>

#include "config/Settings.h"
#include "framework/CellText.h"
#include "framework/ReportView.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "msgbase/MsgBase.h"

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

QString UnavailableAreaText(const TEchoArea& area)
{
    const QString path = QString::fromLocal8Bit(area.BasePath().c_str());
    switch (area.BaseState()) {
    case TBaseState::Open: return {};
    case TBaseState::FolderMissing:
        return QStringLiteral("Область недоступна: папки %1 нет, база %2 не создана")
            .arg(QString::fromLocal8Bit(area.BaseFolder().c_str()), path);
    case TBaseState::OpenFailed: break;
    }
    QString reason;
    switch (area.BaseError()) {
    case MB_EDAMAGED: reason = QStringLiteral("база повреждена или не читается"); break;
    case MB_ENOTFOUND: reason = QStringLiteral("файлы базы не найдены"); break;
    case MB_EWRITE: reason = QStringLiteral("базу не удалось создать"); break;
    case MB_ELOCKED: reason = QStringLiteral("база заблокирована другой программой"); break;
    case MB_EBADARG: reason = QStringLiteral("путь не подходит для базы"); break;
    case MB_ENOMEM: reason = QStringLiteral("не хватает памяти"); break;
    default: reason = QStringLiteral("ошибка %1").arg(area.BaseError()); break;
    }
    if (area.BaseSysError() != 0)
        reason += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(area.BaseSysError()));
    return QStringLiteral("Область недоступна: не удалось открыть базу %1 (%2)").arg(path, reason);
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
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

TEchoArea* CEchoListModel::AreaAt(int row) const
{
    return row >= 0 && row < int(m_ticks.size()) ? m_ticks[size_t(row)].second : nullptr;
}

void CEchoListModel::RefreshRows()
{
    if (!m_ticks.empty())
        emit dataChanged(index(0, 0), index(int(m_ticks.size()) - 1, kColumnCount - 1));
}

int CEchoListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_ticks.size()); }

int CEchoListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant CEchoListModel::data(const QModelIndex& index, int role) const
{
    const TEchoArea* area = AreaAt(index.row());
    if (!area)
        return {};
    const bool open = area->Base() != nullptr;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case kName: return framework::FromAnsi(AreaDisplayName(area->Tag()));
        case kDescription: return framework::FromAnsi(area->Description());
        case kCount: return open ? QString::number(area->MessageCount()) : QString();
        case kNew: return open && area->NewCount() > 0 ? QString::number(area->NewCount()) : QString();
        default: return {};
        }
    }
    if (role == Qt::ToolTipRole && !open)
        return UnavailableAreaText(*area);
    if (role == Qt::TextAlignmentRole)
        return index.column() == kCount || index.column() == kNew ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                  : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::CheckStateRole && index.column() == 0)
        return m_ticks[size_t(index.row())].first ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant CEchoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case kName: return QStringLiteral("Название");
    case kDescription: return QStringLiteral("Описание");
    case kCount: return QStringLiteral("Всего");
    case kNew: return QStringLiteral("Новых");
    default: return {};
    }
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
    // An area without its base is greyed.
    const bool open = area && area->Base();
    painter->setPen(selected ? pal.color(QPalette::HighlightedText)
                             : pal.color(open ? QPalette::Active : QPalette::Disabled, QPalette::Text));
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
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    painter->drawText(textRect.adjusted(2, 0, -2, 0), align | Qt::TextSingleLine, text);
    painter->restore();
}

CEchoList::CEchoList(bool checkBoxes, QWidget* parent) : QTableView(parent), m_model(this), m_checkBoxes(checkBoxes)
{
    setObjectName(QStringLiteral("id1"));
    setModel(&m_model);
    setItemDelegate(new CEchoListDelegate(m_model, checkBoxes, this));
    framework::SetUpReportView(*this, QAbstractItemView::SingleSelection);
    // Name, the two counts, then the description, which takes what width is left.
    QHeaderView* header = horizontalHeader();
    header->moveSection(header->visualIndex(CEchoListModel::kCount), 1);
    header->moveSection(header->visualIndex(CEchoListModel::kNew), 2);
    header->setStretchLastSection(true);
    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 8;
    setColumnWidth(CEchoListModel::kName, 150);
    setColumnWidth(CEchoListModel::kCount, std::max(digits, fontMetrics().horizontalAdvance(QStringLiteral("Всего")) + 12));
    setColumnWidth(CEchoListModel::kNew, std::max(digits, fontMetrics().horizontalAdvance(QStringLiteral("Новых")) + 12));
    setColumnWidth(CEchoListModel::kDescription, 200);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &CEchoList::UpdateHiddenRows);
    connect(&m_model, &QAbstractItemModel::dataChanged, this, &CEchoList::UpdateHiddenRows);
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

void CEchoList::SetHideAreasWithoutNew(bool hide)
{
    m_hideWithoutNew = hide;
    UpdateHiddenRows();
}

void CEchoList::UpdateHiddenRows()
{
    const int selected = SelectedRow();
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const TEchoArea* area = m_model.AreaAt(row);
        setRowHidden(row, m_hideWithoutNew && row != selected && area && area->NewCount() == 0);
    }
}

int CEchoList::ShownRowFrom(int row, int step) const
{
    for (; row >= 0 && row < m_model.rowCount(); row += step)
        if (!isRowHidden(row))
            return row;
    return -1;
}

bool CEchoList::KeepsKey(uint16_t vk, uint16_t mods) const
{
    constexpr uint16_t kShift = 1, kExtended = 8;
    const bool walking = vk >= 0x21 && vk <= 0x28;  // page up/down, end, home, the arrows
    if (walking)
        return (mods & ~kExtended) == 0;
    const bool typed = (vk >= 0x30 && vk <= 0x5A) || (vk >= 0xBA && vk <= 0xDF);
    return typed && (mods & ~kShift) == 0;
}

std::optional<uint16_t> CEchoList::TranslateKey(uint16_t, uint16_t, const QWidget*) const { return std::nullopt; }

void CEchoList::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)
        m_model.FlipTick(SelectedRow());
}

QModelIndex CEchoList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveHome || action == MoveEnd) {
        const int last = m_model.rowCount() - 1;
        const int row = action == MoveHome ? ShownRowFrom(0, 1) : ShownRowFrom(last, -1);
        return row >= 0 ? m_model.index(row, 0) : QModelIndex();
    }
    return QTableView::moveCursor(action, modifiers);
}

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
