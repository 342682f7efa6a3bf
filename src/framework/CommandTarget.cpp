// The default command target knows no command; state and sending go through the virtual pair.

#include "framework/CommandTarget.h"

namespace framework {

bool CCommandTarget::OnCommand(unsigned) { return false; }

bool CCommandTarget::OnUpdateCommand(TCmdUI&) { return false; }

TCmdUI CCommandTarget::CommandState(unsigned id)
{
    TCmdUI ui;
    ui.id = id;
    if (!OnUpdateCommand(ui))
        ui.enabled = false;
    return ui;
}

bool CCommandTarget::SendCommand(unsigned id)
{
    if (!CommandState(id).enabled)
        return false;
    return OnCommand(id);
}

}  // namespace framework
