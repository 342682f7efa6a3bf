// The outer splitter: routing, the saved layout and the viewer's scrolling commands.

#include "app/ChildWnd.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "app/ChildSplitter.h"
#include "app/CommandIds.h"
#include "app/EditFrame.h"
#include "app/MsgList.h"
#include "app/MsgViewer.h"
#include "config/Settings.h"
#include "textview/TextWnd.h"

namespace {

bool g_layoutApplied = false;

}  // namespace

CChildWnd::CChildWnd(IReadingHost* host, QWidget* parent) : framework::CSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("id59648"));
    setFocusPolicy(Qt::StrongFocus);
    m_splitter = new CChildSplitter(this, host, this);
    m_viewer = new CMsgViewer(this);
    addWidget(m_splitter);
    addWidget(m_viewer);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // Without a saved layout the panes keep their proportions until the user moves a bar.
    m_proportional = !GlobalSettings().layoutSaved;
    connect(this, &framework::CSplitter::barMoved, this, [this](int delta) {
        GlobalSettings().horzSplitter += delta;
        m_proportional = false;
    });
    connect(m_splitter, &framework::CSplitter::barMoved, this, [this](int delta) {
        GlobalSettings().vertSplitter += delta;
        m_proportional = false;
    });
    connect(m_viewer, &CMsgViewer::codePageChanged, this, &CChildWnd::RefreshViewer);
}

bool CChildWnd::LayoutApplied() { return g_layoutApplied; }

void CChildWnd::resizeEvent(QResizeEvent* event)
{
    framework::CSplitter::resizeEvent(event);
    if (event->size().width() <= 0)
        return;
    TSettings& settings = GlobalSettings();
    if (m_proportional) {
        // The area list a quarter of the width (within reason), the lists 40 % of the height, so
        // that the message list shows at least a third of the window.
        settings.vertSplitter = std::clamp(event->size().width() / 4, 150, 420);
        settings.horzSplitter = std::max(event->size().height() * 2 / 5, 120);
        m_splitter->SetBarPosition(settings.vertSplitter);
        SetBarPosition(settings.horzSplitter);
        g_layoutApplied = true;
    } else if (!g_layoutApplied) {
        m_splitter->SetBarPosition(settings.vertSplitter);
        SetBarPosition(settings.horzSplitter);
        g_layoutApplied = true;
    }
}

void CChildWnd::RefreshViewer()
{
    const int row = m_splitter->MsgList()->FirstSelectedRow();
    if (row >= 0)
        m_splitter->ShowMessage(row, false);
}

void CChildWnd::ReadOn()
{
    CTextWnd* text = m_viewer->TextWnd();
    const QScrollBar* bar = text->verticalScrollBar();
    if (bar->isVisible() && bar->value() < bar->maximum()) {
        text->OnPageDown();
        return;
    }
    m_splitter->OnCommand(cmd::kNextUnread);
}

bool CChildWnd::OnCommand(unsigned id)
{
    if (m_splitter->OnCommand(id) || m_viewer->OnCommand(id))
        return true;
    CTextWnd* text = m_viewer->TextWnd();
    switch (id) {
    case cmd::kTextLineUp: text->ScrollLineUp(); return true;
    case cmd::kTextLineDown: text->ScrollLineDown(); return true;
    case cmd::kTextPageUp: text->OnPageUp(); return true;
    case cmd::kTextPageDown: text->OnPageDown(); return true;
    case cmd::kTextStart: text->OnTextBegin(); return true;
    case cmd::kTextEnd: text->OnTextEnd(); return true;
    case cmd::kShowTabs: {
        TEditorSettings& editor = GlobalSettings().editor;
        editor.showTabs = !editor.showTabs;
        text->SetShowTabs(editor.showTabs);
        text->viewport()->update();
        CEditFrame::ShowTabsInAll(editor.showTabs);
        return true;
    }
    default: return false;
    }
}

bool CChildWnd::OnUpdateCommand(framework::TCmdUI& ui)
{
    if (m_splitter->OnUpdateCommand(ui) || m_viewer->OnUpdateCommand(ui))
        return true;
    switch (ui.id) {
    case cmd::kTextLineUp:
    case cmd::kTextLineDown:
    case cmd::kTextPageUp:
    case cmd::kTextPageDown:
    case cmd::kTextStart:
    case cmd::kTextEnd: ui.enabled = true; return true;
    case cmd::kShowTabs: ui.SetCheck(GlobalSettings().editor.showTabs); return true;
    default: return false;
    }
}

std::optional<uint16_t> CChildWnd::TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const
{
    if (std::optional<uint16_t> command = MatchMainKeys(vk, mods))
        return command;
    if (focus == this)
        return MatchNavigationKeys(vk, mods);
    return std::nullopt;
}
