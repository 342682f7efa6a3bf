// The area list, the message list and what connects them to the viewer.

#include "app/ChildSplitter.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/MainMenu.h"
#include "app/MarkRead.h"
#include "app/MsgCommands.h"
#include "app/SearchExportCommands.h"
#include "app/MsgList.h"
#include "app/MsgViewer.h"
#include "app/ReadingHost.h"
#include "config/Settings.h"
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

}  // namespace

CChildSplitter::CChildSplitter(CChildWnd* outer, IReadingHost* host, QWidget* parent)
    : framework::CSplitter(Qt::Horizontal, parent), m_outer(outer), m_host(host),
      m_commands(std::make_unique<CMsgCommands>(*this)),
      m_searchExport(std::make_unique<CSearchExportCommands>(*this))
{
    setObjectName(QStringLiteral("childSplitter"));
    m_echoList = new CEchoList(false, this);
    m_msgList = new CMsgList(this);
    m_msgList->SetHost(host);
    addWidget(m_echoList);
    addWidget(m_msgList);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    m_popup = MakePopupMenu();
    m_msgList->SetPopupMenu(m_popup);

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

void CChildSplitter::SetArea(int index) { m_msgList->SetArea(index); }

void CChildSplitter::OnAreaSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!deselected.isEmpty()) {
        SaveLastRead();
        m_msgList->SetArea(-1);
        ClearViewer();
    }
    if (!selected.isEmpty()) {
        const int row = selected.indexes().front().row();
        m_msgList->SetArea(row);
        m_echoList->viewport()->update();
        m_msgList->setFocus();
    }
}

void CChildSplitter::OnMessageSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_selecting)
        return;
    if (!deselected.isEmpty())
        ClearViewer();
    if (!selected.isEmpty()) {
        int row = -1;
        for (const QModelIndex& i : selected.indexes())
            if (row < 0 || i.row() < row)
                row = i.row();
        ShowMessage(row, false);
    }
}

void CChildSplitter::ClearViewer() { m_outer->Viewer()->ShowMessage(nullptr, false, false); }

void CChildSplitter::ShowMessage(int index, bool select)
{
    TEchoArea* area = m_msgList->Area();
    if (!area || index < 0 || index >= m_msgList->RowCount())
        return;
    std::unique_ptr<TEchoMessage> message = area->OpenMessage(uint32_t(index) + 1);
    if (!message)
        return;
    const TMarkReadResult marked = MarkReadOnShow(*message, *area, GlobalSettings(), GlobalMessageStrings());
    if (marked.marked)
        m_msgList->Model().InvalidateRow(index);
    if (marked.confirmationSaved)
        m_msgList->Model().SetItemCount(int(area->MessageCount()));
    m_outer->Viewer()->ShowMessage(message.get(), m_showKludges, m_showHidden);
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
    if (area && row >= 0)
        StoreLastReadPosition(*area, MainName(), uint32_t(row));
}

void CChildSplitter::RefreshShown()
{
    const int row = m_msgList->FirstSelectedRow();
    if (row >= 0)
        ShowMessage(row, false);
}

void CChildSplitter::MoveInChain(bool forward)
{
    TEchoArea* area = m_msgList->Area();
    const int row = m_msgList->FirstSelectedRow();
    if (!area || row < 0)
        return;
    uint32_t id = 0;
    if (!forward) {
        id = area->ReadHeader(uint32_t(row) + 1).replyTo;
    } else {
        std::unique_ptr<TEchoMessage> message = area->OpenMessage(uint32_t(row) + 1);
        if (!message)
            return;
        std::vector<uint32_t> replies;
        area->CollectReplies(message->header, replies);
        if (replies.empty())
            return;
        id = replies.front();
    }
    if (id == 0)
        return;
    const uint32_t number = MbIdToNumber(area->Base(), id, kIdExact);
    if (number > 0)
        ShowMessage(int(number) - 1, true);
}

void CChildSplitter::MoveMessage(int target)
{
    const int rows = m_msgList->RowCount();
    if (rows == 0)
        return;
    m_msgList->SelectOnly(std::clamp(target, 0, rows - 1));
}

void CChildSplitter::MoveArea(int target)
{
    const int rows = m_echoList->RowCount();
    if (rows == 0)
        return;
    m_echoList->SelectOnly(std::clamp(target, 0, rows - 1));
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
