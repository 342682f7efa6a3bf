// Frame-level commands.

#include "app/MainCommands.h"

#include <QStatusBar>
#include <QToolBar>

#include "app/AboutDlg.h"
#include "app/ChildSplitter.h"
#include "app/SearchExportCommands.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EditFrame.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/NLDialog.h"
#include "app/PersonalMail.h"
#include "app/ProgramSettings.h"
#include "config/Settings.h"
#include "framework/MessageBox.h"
#include "model/EchoArea.h"

bool CMainCommands::OnCommand(unsigned id)
{
    switch (id) {
    case cmd::kToolBar: m_frame.ToolBar()->setVisible(!m_frame.ToolBar()->isVisible()); return true;
    case cmd::kStatusBar: m_frame.statusBar()->setVisible(!m_frame.statusBar()->isVisible()); return true;
    case cmd::kExit: m_frame.close(); return true;
    case cmd::kRescan: Rescan(); return true;
    case cmd::kHelpContents:
    case cmd::kHelpIndex:
    case cmd::kHelpUsing:
    case cmd::kContextHelp:
    case cmd::kHelp: ShowHelp(); return true;
    case cmd::kAbout: {
        CAboutDlg about(GlobalSettings().programDir, [this] { ShowHelp(); }, &m_frame);
        about.exec();
        return true;
    }
    case cmd::kNodelist: {
        if (nodelist::TNodelistLoader* loader = ProgramNodelist()) {
            CNLDialog dialog(*loader, false, false, &m_frame);
            dialog.exec();
        }
        return true;
    }
    case cmd::kSettings: m_frame.OpenSettings(); return true;
    case cmd::kGoChain: {
        const int number = m_frame.ChainList()->currentData().toInt();
        if (number > 0)
            m_frame.ChildWnd()->Splitter()->ShowMessage(number - 1, true);
        return true;
    }
    default: return false;
    }
}

bool CMainCommands::OnUpdateCommand(framework::TCmdUI& ui)
{
    switch (ui.id) {
    case cmd::kToolBar: ui.SetCheck(m_frame.ToolBar()->isVisible()); return true;
    case cmd::kStatusBar: ui.SetCheck(m_frame.statusBar()->isVisible()); return true;
    case cmd::kExit:
    case cmd::kRescan:
    case cmd::kHelpContents:
    case cmd::kHelpIndex:
    case cmd::kHelpUsing:
    case cmd::kContextHelp:
    case cmd::kHelp:
    case cmd::kSettings:
    case cmd::kAbout: ui.enabled = true; return true;
    case cmd::kNodelist: ui.enabled = ProgramNodelist() != nullptr; return true;
    case cmd::kGoChain: ui.enabled = m_frame.ChainList()->count() > 0; return true;
    default: return false;
    }
}

void CMainCommands::Rescan()
{
    // The rescan replaces every area object: keep the reading position of the current one, and
    // let the message list forget it before it goes.
    CChildSplitter* splitter = m_frame.ChildWnd()->Splitter();
    splitter->SaveLastRead();
    const TEchoArea* current = splitter->MsgList()->Area();
    const std::string tag = current ? current->Tag() : std::string();
    const int row = splitter->MsgList()->FirstSelectedRow();
    splitter->SetArea(-1);
    splitter->SearchExport()->CloseSearch();  // it searches an area object that is going
    CEditFrame::DetachAllFromAreas();
    m_frame.PersonalMail()->Stop();
    RescanAreas();
    CEditFrame::ReattachAllToAreas();
    // The same area stays current, wherever the new list puts it, with the same message.
    m_frame.RefreshAreaList(tag);
    CMsgList* list = splitter->MsgList();
    if (!tag.empty() && list->Area() && list->Area()->Tag() == tag && row >= 0 && row < list->RowCount()
        && list->FirstSelectedRow() != row)
        list->SelectOnly(row);
    m_frame.PersonalMail()->Start();
}

void CMainCommands::ShowHelp() { OpenManual(&m_frame); }
