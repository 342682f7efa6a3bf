// The twit filter of the message list.

#include "app/TwitFilter.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

#include "app/MsgList.h"
#include "app/MsgListModel.h"
#include "config/Settings.h"
#include "model/EchoArea.h"

namespace {

constexpr auto kSlice = std::chrono::milliseconds(10);

}  // namespace

CTwitFilter::CTwitFilter(CMsgList& list) : QObject(&list), m_list(list), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("twitFilter"));
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &CTwitFilter::Slice);
    CMsgListModel& model = list.Model();
    connect(&model, &QAbstractItemModel::modelReset, this, &CTwitFilter::Restart);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &CTwitFilter::Restart);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &CTwitFilter::Restart);
    connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
        // One row read again (its header rewritten): look at it alone; more (messages deleted or
        // added, so rows moved): all again.
        if (first.row() == last.row())
            Check(first.row());
        else
            Restart();
    });
}

bool CTwitFilter::Busy() const { return m_timer->isActive(); }

void CTwitFilter::Restart()
{
    m_timer->stop();
    const int rows = m_list.RowCount();
    for (int row : m_hidden)
        if (row < rows)
            m_list.setRowHidden(row, false);
    m_hidden.clear();
    m_next = 0;
    const TTwitList& twits = GlobalSettings().twits;
    if (twits.hide && !twits.Empty() && m_list.Area() && rows > 0)
        m_timer->start();
}

void CTwitFilter::Hide(int row)
{
    m_hidden.push_back(row);
    m_list.setRowHidden(row, true);
    // A hidden message is not shown either: the selection moves on to the next row shown (or
    // back to the one before when none follows).
    if (m_list.FirstSelectedRow() != row)
        return;
    const int rows = m_list.RowCount();
    for (int step : {1, -1})
        for (int r = row + step; r >= 0 && r < rows; r += step)
            if (!m_list.isRowHidden(r) && (r < m_next || !GlobalSettings().twits.IsTwit(m_list.Area()->ReadHeader(uint32_t(r) + 1)))) {
                m_list.SelectOnly(r);
                return;
            }
}

void CTwitFilter::Check(int row)
{
    const TTwitList& twits = GlobalSettings().twits;
    TEchoArea* area = m_list.Area();
    if (!area || row < 0 || row >= m_list.RowCount() || row >= m_next)
        return;  // rows not looked at yet are looked at by the running pass
    const bool twit = twits.hide && twits.IsTwit(area->ReadHeader(uint32_t(row) + 1));
    const auto at = std::find(m_hidden.begin(), m_hidden.end(), row);
    if (twit && at == m_hidden.end()) {
        Hide(row);
    } else if (!twit && at != m_hidden.end()) {
        m_hidden.erase(at);
        m_list.setRowHidden(row, false);
    }
}

void CTwitFilter::Slice()
{
    TEchoArea* area = m_list.Area();
    const int rows = m_list.RowCount();
    const TTwitList& twits = GlobalSettings().twits;
    const auto deadline = std::chrono::steady_clock::now() + kSlice;
    while (area && m_next < rows) {
        const int row = m_next++;
        if (twits.IsTwit(area->ReadHeader(uint32_t(row) + 1)))
            Hide(row);
        if ((row & 63) == 63 && std::chrono::steady_clock::now() >= deadline)
            return;
    }
    m_timer->stop();
}
