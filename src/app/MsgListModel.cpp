// Rows of the message list, read on demand.

#include "app/MsgListModel.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "app/MsgListCells.h"
#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "config/Settings.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

namespace {

// A header field for display; the field need not end in NUL.
template <size_t N>
QString Stored(const char (&field)[N], int set)
{
    return framework::FromCodePage(std::string_view(field, strnlen(field, N)), set);
}

template <size_t N>
bool IsAscii(const char (&field)[N])
{
    for (size_t i = 0; i < N && field[i] != '\0'; ++i)
        if ((unsigned char)field[i] >= 0x80)
            return false;
    return true;
}

}  // namespace

CMsgListModel::CMsgListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CMsgListModel::SetArea(TEchoArea* area) { Reset(area, false); }

void CMsgListModel::SetChosenArea(TEchoArea* area) { Reset(area, true); }

void CMsgListModel::Reset(TEchoArea* area, bool chosen)
{
    beginResetModel();
    m_area = area;
    m_chosen = chosen;
    m_numbers.clear();
    m_count = area && !chosen ? int(std::min<uint32_t>(area->MessageCount(), uint32_t(INT32_MAX))) : 0;
    for (Slot& slot : m_cache)
        slot.row = -1;
    endResetModel();
}

void CMsgListModel::AddNumbers(const std::vector<uint32_t>& numbers)
{
    if (!m_chosen || numbers.empty())
        return;
    beginInsertRows({}, m_count, m_count + int(numbers.size()) - 1);
    m_numbers.insert(m_numbers.end(), numbers.begin(), numbers.end());
    m_count = int(m_numbers.size());
    endInsertRows();
}

uint32_t CMsgListModel::NumberOf(int row) const
{
    if (!m_chosen)
        return uint32_t(row) + 1;
    return row >= 0 && size_t(row) < m_numbers.size() ? m_numbers[size_t(row)] : 0;
}

void CMsgListModel::SetItemCount(int count)
{
    for (Slot& slot : m_cache)
        slot.row = -1;
    if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, kColumnCount - 1));
}

void CMsgListModel::InvalidateRow(int row)
{
    Slot& slot = m_cache[size_t(row) % kCacheSlots];
    if (slot.row == row)
        slot.row = -1;
    if (row >= 0 && row < m_count)
        emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

const TMsgRow& CMsgListModel::Row(int row, bool withSize) const
{
    Slot& slot = m_cache[size_t(row) % kCacheSlots];
    if (slot.row != row) {
        slot.row = row;
        slot.data = TMsgRow{};
        if (m_area) {
            slot.data.header = m_area->ReadHeader(NumberOf(row));
            slot.data.read = m_area->ReadMark(slot.data.header);
            ++m_headerReads;
        }
    }
    if (withSize && !slot.data.sizeKnown && m_area) {
        std::unique_ptr<TEchoMessage> msg = m_area->OpenMessage(NumberOf(row));
        ++m_messageReads;
        slot.data.sizeKnown = true;
        slot.data.readable = msg != nullptr;
        slot.data.bodyLength = msg ? msg->body.size() : 0;
    }
    return slot.data;
}

int CMsgListModel::HeaderSet(int row) const
{
    Slot& slot = m_cache[size_t(row) % kCacheSlots];
    TMsgRow& data = slot.data;
    if (!data.setKnown) {
        data.setKnown = true;
        const MbHeader& h = data.header;
        // Only fields beyond ASCII read differently in another set, so only their message is
        // opened for its kludges.
        if (m_area && GlobalSettings().charsetKludges && !(IsAscii(h.fromName) && IsAscii(h.toName) && IsAscii(h.subject))) {
            // The control information says it where the base keeps kludges apart from the text;
            // a *.msg message has them in its text.
            MbHeader listed;
            std::string ctrl;
            std::optional<int> set;
            if (m_area->ReadListedHeader(NumberOf(row), listed, ctrl))
                set = DeclaredCharsetOfControl(ctrl);
            if (!set && m_area->IsMsgDir())
                if (std::unique_ptr<TEchoMessage> msg = m_area->OpenMessage(NumberOf(row)))
                    set = msg->DeclaredCharset();
            data.textSet = set.value_or(charset::kCp866);
        }
    }
    return data.textSet;
}

int CMsgListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

int CMsgListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant CMsgListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_count)
        return {};
    const int column = index.column();
    const TMsgRow& row = Row(index.row(), column == kSize);
    switch (column) {
    case kNumber: return QString::number(NumberOf(index.row()));
    case kFrom: return Stored(row.header.fromName, HeaderSet(index.row()));
    case kTo: return Stored(row.header.toName, HeaderSet(index.row()));
    case kSubject: return Stored(row.header.subject, HeaderSet(index.row()));
    case kSize: return QString::fromLatin1(SizeCellText(row.bodyLength, row.readable));
    case kWritten: return QString::fromLatin1(StampCellText(row.header.written));
    case kArrived: return QString::fromLatin1(StampCellText(row.header.arrived));
    default: return {};
    }
}

QVariant CMsgListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char16_t* const kTitles[kColumnCount] = {u"№",      u"От",        u"Кому",    u"Тема",
                                                          u"Размер", u"Написано", u"Получено"};
    if (section < 0 || section >= kColumnCount)
        return {};
    return QString::fromUtf16(kTitles[section]);
}
