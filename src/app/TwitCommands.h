// The twit list's commands in the main window: "Игнорировать автора" on the selected message (the
// message list's popup), the choice between hiding and dimming, and the dialog that edits the list.
#pragma once

#include <string>
#include <vector>

#include "framework/CommandTarget.h"

class CMainFrame;
class CMsgList;

class CTwitCommands : public framework::CCommandTarget {
public:
    explicit CTwitCommands(CMainFrame& frame);

    /// Says (in a message box) which entries of the list loaded from the settings file are no
    /// valid pattern, when there are any.
    void ReportInvalidEntries();
    /// Shows the list's effect again after it changed: the rows hidden or dimmed.
    void Reapply();

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;

private:
    void AddSelectedAuthor();
    void EditList();
    CMsgList* MsgList() const;

    CMainFrame& m_frame;
};

/// The text of the message box TWITBADPATTERN for these entries.
std::string TwitBadPatternText(const std::vector<std::string>& entries);
