// The main window's commands that open a message in an editor: a new message (from the standard
// or an extra template), a reply, and opening an existing message of the list for a change. It is
// also the editors' owner: it saves what they wrote into the areas, with the copies, and shows
// the saved message in the reading window.
#pragma once

#include "app/EditorOwner.h"
#include "framework/CommandTarget.h"

class CMainFrame;

class CMessageCommands : public framework::CCommandTarget, public IEditorOwner {
public:
    explicit CMessageCommands(CMainFrame& frame) : m_frame(frame) {}

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;

    /// A new message in the current area from template `templateIndex` in an editor.
    void NewMessage(int templateIndex);
    /// A reply to the first selected message in an editor.
    void Reply();
    /// Opens message `row` + 1 of the current area in an editor (or brings forward the editor
    /// already open on it). Nothing for row -1 or without a current area.
    void OpenInEditor(int row);

    bool SaveEditedMessage(TEchoMessage& message, TEchoArea* area, const TAreaTicks& sendAlso,
                           QWidget* editor) override;

private:
    CMainFrame& m_frame;
};

/// What a message base error code means, in the user's words (UTF-8; "" for 0), followed by the
/// system's reason when `sysError` (an errno value) is not 0.
std::string BaseErrorText(uint16_t code, int sysError = 0);
