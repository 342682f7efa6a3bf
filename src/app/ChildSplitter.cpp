// The area list, the message list and what connects them to the viewer.

#include "app/ChildSplitter.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/AreaWatcher.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/FaultReport.h"
#include "app/MainMenu.h"
#include "app/MarkRead.h"
#include "app/MsgCommands.h"
#include "app/SearchExportCommands.h"
#include "app/MsgList.h"
#include "app/MsgViewer.h"
#include "app/ReadingHost.h"
#include "app/TwitFilter.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "framework/CommandMenu.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "model/LastReadMark.h"

namespace {

const std::string& MainName()
{
    static const std::string none;
    const TSettings& s = GlobalSettings();
    return s.names.empty() ? none : s.names.front();
}

// Applies the saved widths of a list's columns and keeps every width the user gives a column in
// `saved` for the next start. A stretching column's width is not the user's and is not applied.
void KeepColumnWidths(QTableView* list, std::vector<int>& saved)
{
    QHeaderView* header = list->horizontalHeader();
    const int columns = header->count();
    for (int c = 0; c < columns && c < int(saved.size()); ++c)
        if (header->sectionResizeMode(c) == QHeaderView::Interactive && !(header->stretchLastSection()
                                                                          && header->visualIndex(c) == columns - 1))
            list->setColumnWidth(c, saved[size_t(c)]);
    QObject::connect(header, &QHeaderView::sectionResized, list, [list, &saved](int column, int, int size) {
        QHeaderView* h = list->horizontalHeader();
        if (!h->isVisible() || !list->isVisible())
            return;
        if (saved.size() != size_t(h->count())) {
            saved.resize(size_t(h->count()));
            for (int c = 0; c < h->count(); ++c)
                saved[size_t(c)] = h->sectionSize(c);
        }
        saved[size_t(column)] = size;
    });
}

}  // namespace

CChildSplitter::CChildSplitter(CChildWnd* outer, IReadingHost* host, QWidget* parent)
    : framework::CSplitter(Qt::Horizontal, parent), m_outer(outer), m_host(host),
      m_commands(std::make_unique<CMsgCommands>(*this)),
      m_searchExport(std::make_unique<CSearchExportCommands>(*this))
{
    setObjectName(QStringLiteral("childSplitter"));
    m_echoList = new CEchoList(false, this);
    m_msgList = new CMsgList(this);
    new CTwitFilter(*m_msgList);
    m_msgList->SetHost(host);
    addWidget(m_echoList);
    addWidget(m_msgList);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    m_popup = MakePopupMenu();
    m_msgList->SetPopupMenu(m_popup);
    m_watcher = new CAreaWatcher(this);
    connect(m_watcher, &CAreaWatcher::areaChanged, this, &CChildSplitter::OnAreaFilesChanged);
    KeepColumnWidths(m_msgList, GlobalSettings().msgListColumns);
    KeepColumnWidths(m_echoList, GlobalSettings().areaListColumns);
    m_echoList->SetHideAreasWithoutNew(GlobalSettings().hideAreasWithoutNew);

    connect(m_echoList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CChildSplitter::OnAreaSelection);
    connect(m_msgList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CChildSplitter::OnMessageSelection);
    connect(m_msgList, &CMsgList::msgListDblClick, this, &CChildSplitter::msgListDblClick);
}

CChildSplitter::~CChildSplitter()
{
    SaveLastRead();
}

void CChildSplitter::SetArea(int index)
{
    m_shownRow = -1;  // a row of another area
    m_msgList->SetArea(index);
    FollowCurrentArea();
}

void CChildSplitter::FollowCurrentArea()
{
    m_watcher->Watch(m_msgList->Area());
    // The threads of another area object (a rescan frees them all) are of no use any more.
    if (m_threadsArea != m_msgList->Area())
        m_threadsArea = nullptr;
}

void CChildSplitter::OnAreaFilesChanged(TEchoArea* area, uint32_t before)
{
    if (area != m_msgList->Area())
        return;
    const uint32_t count = area->MessageCount();
    // Messages the tosser added are new; of those it purged, none stays new.
    if (count > before)
        area->SetNewCount(area->NewCount() + int(count - before));
    else
        area->SetNewCount(std::min(area->NewCount(), int(count)));
    m_msgList->Model().SetItemCount(int(std::min<uint32_t>(count, uint32_t(INT32_MAX))));
    m_echoList->Model().RefreshRows();
    if (count < before)
        RefreshShown();
}

TKludgeThreads& CChildSplitter::ThreadsOf(TEchoArea& area)
{
    if (m_threadsArea != &area) {
        m_threads = TKludgeThreads();
        m_threadsArea = &area;
    }
    // Built once per area; afterwards only messages added since are read.
    m_threads.Update(area.Base());
    return m_threads;
}

CChildSplitter::TReplyLinks CChildSplitter::ReplyLinksOf(TEchoArea& area, uint32_t number, const MbHeader& header)
{
    TReplyLinks links;
    if (!area.Base())
        return links;
    if (header.replyTo)
        links.parent = MbIdToNumber(area.Base(), header.replyTo, kIdExact);
    std::vector<uint32_t> ids;
    area.CollectReplies(header, ids);
    for (uint32_t id : ids)
        if (const uint32_t n = MbIdToNumber(area.Base(), id, kIdExact); n > 0)
            links.replies.push_back(n);
    // Where the tosser linked nothing, the kludges tell.
    if (links.parent == 0)
        links.parent = ThreadsOf(area).ParentOf(number);
    if (links.replies.empty())
        links.replies = ThreadsOf(area).RepliesOf(number);
    return links;
}

void CChildSplitter::OnAreaSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!deselected.isEmpty()) {
        SaveLastRead();
        m_msgList->SetArea(-1);
        ClearViewer();
    }
    if (!selected.isEmpty()) {
        const int row = selected.indexes().front().row();
        m_shownRow = -1;
        m_msgList->SetArea(row);
        m_echoList->viewport()->update();
        m_msgList->setFocus();
    }
    FollowCurrentArea();
    m_echoList->UpdateHiddenRows();
    if (m_host)
        m_host->ShowAreaState(m_msgList->Area());
}

void CChildSplitter::OnMessageSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_selecting)
        return;
    // The row the user clicked or moved to is the current one; a click sets it before the
    // selection, the keyboard after it (then the row added is the one moved to).
    const int current = m_msgList->selectionModel()->currentIndex().row();
    const bool currentSelected = current >= 0 && m_msgList->selectionModel()->isRowSelected(current, {});
    int row = -1;
    for (const QModelIndex& i : selected.indexes()) {
        if (i.row() == current)
            row = current;
        if (row != current && (row < 0 || i.row() < row))
            row = i.row();
    }
    if (row < 0 && !deselected.isEmpty() && currentSelected)
        row = current;  // the range shrank back to the row clicked
    if (row >= 0) {
        if (row != m_shownRow)
            ShowMessage(row, false);
    } else if (!deselected.isEmpty()) {
        ClearViewer();
    }
}

void CChildSplitter::ClearViewer()
{
    m_shownRow = -1;
    m_outer->Viewer()->ShowMessage(nullptr, false, false);
}

void CChildSplitter::ShowMessage(int index, bool select)
{
    TEchoArea* area = m_msgList->Area();
    if (!area || index < 0 || index >= m_msgList->RowCount())
        return;
    const std::string number = std::to_string(index + 1);
    std::unique_ptr<TEchoMessage> message = area->OpenMessage(uint32_t(index) + 1);
    if (!message) {
        ReportFault(FormatText(GlobalMessageStrings().Text("UNABLEREADMSG"),
                                      {number, area->Tag(), PathText(area->BasePath())}));
        return;
    }
    const TMarkReadResult marked = MarkReadOnShow(*message, *area, GlobalSettings(), GlobalMessageStrings());
    if (marked.marked && !marked.headerWritten)
        ReportFault(FormatText(GlobalMessageStrings().Text("UNABLEMARKREAD"),
                                      {number, area->Tag(), PathText(area->BasePath())}));
    if (marked.confirmationAsked && !marked.confirmationSaved)
        ReportFault(FormatText(GlobalMessageStrings().Text("UNABLECONFIRM"),
                                      {number, area->Tag(), PathText(area->BasePath())}));
    if (marked.marked)
        m_msgList->Model().InvalidateRow(index);
    if (marked.confirmationSaved)
        m_msgList->Model().SetItemCount(int(area->MessageCount()));
    m_outer->Viewer()->ShowMessage(message.get(), m_showKludges, m_showHidden);
    m_shownRow = index;
    if (m_host)
        m_host->FillChainList(message.get(), area);
    if (select) {
        m_selecting = true;
        m_msgList->SelectOnly(index);
        m_selecting = false;
    }
}

void CChildSplitter::SaveLastRead()
{
    TEchoArea* area = m_msgList->Area();
    const int row = m_msgList->FirstSelectedRow();
    if (area && row >= 0 && !StoreLastReadPosition(*area, MainName(), uint32_t(row)))
        ReportFault(FormatText(GlobalMessageStrings().Text("UNABLELASTREAD"),
                                      {area->Tag(), PathText(area->LastReadFile())}));
}

void CChildSplitter::ReportFault(const std::string& textAnsi)
{
    if (m_host)
        m_host->ReportFault(textAnsi);
    else
        LogFault(textAnsi);
}

void CChildSplitter::RefreshShown()
{
    const int row = ShownRow();
    if (row >= 0)
        ShowMessage(row, false);
}

int CChildSplitter::ShownRow() const
{
    if (m_shownRow >= 0 && m_shownRow < m_msgList->RowCount()
        && m_msgList->selectionModel()->isRowSelected(m_shownRow, {}))
        return m_shownRow;
    return m_msgList->FirstSelectedRow();
}

void CChildSplitter::MoveInChain(bool forward)
{
    TEchoArea* area = m_msgList->Area();
    const int row = ShownRow();
    if (!area || row < 0)
        return;
    const uint32_t number = uint32_t(row) + 1;
    const TReplyLinks links = ReplyLinksOf(*area, number, area->ReadHeader(number));
    const uint32_t target = forward ? (links.replies.empty() ? 0 : links.replies.front()) : links.parent;
    if (target > 0)
        ShowMessage(int(target) - 1, true);
}

int CChildSplitter::FirstUnreadFrom(TEchoArea& area, int row) const
{
    const int rows = int(std::min<uint32_t>(area.MessageCount(), uint32_t(INT32_MAX)));
    // Messages the twit list hides are no unread mail to go to.
    const TTwitList& twits = GlobalSettings().twits;
    for (; row < rows; ++row) {
        const MbHeader header = area.ReadHeader(uint32_t(row) + 1);
        if (!area.ReadMark(header) && !(twits.hide && twits.IsTwit(header)))
            return row;
    }
    return -1;
}

bool CChildSplitter::NextUnread()
{
    if (TEchoArea* area = m_msgList->Area()) {
        const int next = FirstUnreadFrom(*area, ShownRow() + 1);
        if (next >= 0) {
            m_msgList->SelectOnly(next);
            return true;
        }
    }
    // On to the next area with new mail, after the current one and round the list.
    const int areas = m_echoList->RowCount();
    const int from = m_echoList->SelectedRow();
    for (int step = 1; step <= areas; ++step) {
        const int row = ((from < 0 ? -1 : from) + step) % areas;
        TEchoArea* area = m_echoList->Model().AreaAt(row);
        if (row == from || !area || !area->Base() || area->NewCount() <= 0)
            continue;
        // Its first unread message from the last-read one on, found before the area is made
        // current (which shows, and so marks read, the last-read message).
        const int lastRead = int(LastReadPosition(*area, MainName()));
        const int target = FirstUnreadFrom(*area, lastRead);
        m_echoList->SelectOnly(row);
        if (target >= 0 && target != m_msgList->FirstSelectedRow())
            m_msgList->SelectOnly(target);
        return true;
    }
    return false;
}

void CChildSplitter::MoveMessage(int target)
{
    const int rows = m_msgList->RowCount();
    if (rows == 0)
        return;
    // Rows the twit list hides are passed over, in the direction of the move.
    const int current = m_msgList->FirstSelectedRow();
    int row = std::clamp(target, 0, rows - 1);
    const int step = row < current ? -1 : 1;
    while (m_msgList->isRowHidden(row) && row + step >= 0 && row + step < rows)
        row += step;
    if (m_msgList->isRowHidden(row))
        for (row = std::clamp(target, 0, rows - 1); m_msgList->isRowHidden(row) && row - step >= 0 && row - step < rows;)
            row -= step;
    m_msgList->SelectOnly(row);
}

void CChildSplitter::MoveArea(int target)
{
    const int rows = m_echoList->RowCount();
    if (rows == 0)
        return;
    // Hidden rows are passed over, in the direction of the move.
    const int from = m_echoList->SelectedRow();
    target = std::clamp(target, 0, rows - 1);
    int shown = m_echoList->ShownRowFrom(target, target < from ? -1 : 1);
    if (shown < 0)
        shown = m_echoList->ShownRowFrom(target, target < from ? 1 : -1);
    if (shown >= 0)
        m_echoList->SelectOnly(shown);
}

bool CChildSplitter::OnCommand(unsigned id)
{
    const int msgRow = m_msgList->FirstSelectedRow();
    const int areaRow = m_echoList->SelectedRow();
    switch (id) {
    case cmd::kPrevInChain: MoveInChain(false); return true;
    case cmd::kNextInChain: MoveInChain(true); return true;
    case cmd::kPrevMessage: MoveMessage(msgRow - 1); return true;
    case cmd::kNextMessage: MoveMessage(msgRow + 1); return true;
    case cmd::kMessagePageUp: MoveMessage(std::max(0, msgRow - m_msgList->RowsPerPage())); return true;
    case cmd::kMessagePageDown: MoveMessage(msgRow + m_msgList->RowsPerPage()); return true;
    case cmd::kFirstMessage: MoveMessage(0); return true;
    case cmd::kLastMessage: MoveMessage(m_msgList->RowCount() - 1); return true;
    case cmd::kPrevArea: MoveArea(areaRow - 1); return true;
    case cmd::kNextArea: MoveArea(areaRow + 1); return true;
    case cmd::kAreaPageUp: MoveArea(std::max(0, areaRow - m_echoList->RowsPerPage())); return true;
    case cmd::kAreaPageDown: MoveArea(areaRow + m_echoList->RowsPerPage()); return true;
    case cmd::kFirstArea: MoveArea(0); return true;
    case cmd::kLastArea: MoveArea(m_echoList->RowCount() - 1); return true;
    case cmd::kNextUnread:
        if (!NextUnread())
            emit statusText(QStringLiteral("Непрочитанных сообщений больше нет"));
        return true;
    case cmd::kHideAreasWithoutNew:
        GlobalSettings().hideAreasWithoutNew = !GlobalSettings().hideAreasWithoutNew;
        m_echoList->SetHideAreasWithoutNew(GlobalSettings().hideAreasWithoutNew);
        if (m_echoList->SelectedRow() >= 0)
            m_echoList->scrollTo(m_echoList->model()->index(m_echoList->SelectedRow(), 0));
        return true;
    case cmd::kKludges:
        m_showKludges = !m_showKludges;
        RefreshShown();
        return true;
    case cmd::kHiddenLines:
        m_showHidden = !m_showHidden;
        RefreshShown();
        return true;
    default: return m_commands->OnCommand(id) || m_searchExport->OnCommand(id);
    }
}

bool CChildSplitter::OnUpdateCommand(framework::TCmdUI& ui)
{
    const bool current = m_msgList->Area() != nullptr;
    const int msgRow = m_msgList->FirstSelectedRow();
    const int msgRows = m_msgList->RowCount();
    const int areaRow = m_echoList->SelectedRow();
    const int areaRows = m_echoList->RowCount();
    switch (ui.id) {
    case cmd::kPrevInChain:
    case cmd::kNextInChain: ui.enabled = true; return true;
    case cmd::kPrevMessage:
    case cmd::kMessagePageUp: ui.enabled = current && msgRow > 0; return true;
    case cmd::kNextMessage:
    case cmd::kMessagePageDown: ui.enabled = current && msgRow < msgRows - 1; return true;
    case cmd::kFirstMessage:
    case cmd::kLastMessage: ui.enabled = msgRows > 0; return true;
    case cmd::kPrevArea: ui.enabled = current && areaRow > 0; return true;
    case cmd::kNextArea: ui.enabled = current && areaRow < areaRows - 1; return true;
    case cmd::kAreaPageUp: ui.enabled = areaRow > 0; return true;
    case cmd::kAreaPageDown: ui.enabled = areaRow < areaRows - 1; return true;
    case cmd::kFirstArea:
    case cmd::kLastArea: ui.enabled = areaRows > 0; return true;
    case cmd::kNextUnread: ui.enabled = areaRows > 0; return true;
    case cmd::kHideAreasWithoutNew: ui.SetCheck(GlobalSettings().hideAreasWithoutNew); return true;
    case cmd::kKludges: ui.SetCheck(m_showKludges); return true;
    case cmd::kHiddenLines: ui.SetCheck(m_showHidden); return true;
    default: return m_commands->OnUpdateCommand(ui) || m_searchExport->OnUpdateCommand(ui);
    }
}

std::optional<uint16_t> CChildSplitter::TranslateKey(uint16_t vk, uint16_t mods, const QWidget*) const
{
    return MatchNavigationKeys(vk, mods);
}

QMenu* CChildSplitter::MakePopupMenu()
{
    QMenu* menu = BuildMsgListPopup(this);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        if (unsigned id = framework::CommandIdOf(action))
            emit popupCommand(id);
    });
    return menu;
}
