// The main window's own commands, those that no pane handles: the bars, exit, rescan, help and
// the reply-chain button. The frame offers them here last.
#pragma once

#include "framework/CommandTarget.h"

class CMainFrame;

class CMainCommands : public framework::CCommandTarget {
public:
    explicit CMainCommands(CMainFrame& frame) : m_frame(frame) {}

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;

    /// Reads the tosser configuration again, sorts the areas and refreshes the area list.
    void Rescan();
    /// Opens the help: the .chm beside the program when there is one, else the installed manual.
    void ShowHelp();

private:
    CMainFrame& m_frame;
};
