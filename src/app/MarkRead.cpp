// Mark-read-on-show and the read confirmation.

#include "app/MarkRead.h"

#include <algorithm>

#include "compose/ComposeSettings.h"
#include "compose/MessageFactory.h"
#include "config/AreaGroups.h"
#include "config/Settings.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

TMarkReadResult MarkReadOnShow(TEchoMessage& message, TEchoArea& area, const TSettings& settings,
                               const TMessageStrings& strings)
{
    TMarkReadResult result;
    MbHeader& h = message.header;
    // A base that may only be read keeps its marks as they are (the title says why).
    if (area.ReadMark(h) || area.ReadOnly())
        return result;
    const bool fromUs = std::find(settings.addresses.begin(), settings.addresses.end(), h.origAddr) !=
                        settings.addresses.end();
    if (fromUs && (h.attributes & kAttrLoc) && h.origAddr == h.destAddr)
        h.attributes |= kAttrRcd;
    area.SetReadMark(h, true);
    result.marked = true;
    result.headerWritten = area.WriteHeader(message.number, h);

    // A receipt goes to whoever asked for one, never to ourselves: our own message asking for
    // one is shown right after it was saved.
    const bool ownMessage = fromUs && (h.attributes & kAttrLoc);
    if ((h.attributes & kAttrRrq) && !ownMessage) {
        result.confirmationAsked = true;
        const TComposeEnv env = ComposeEnvOf(settings, strings);
        std::unique_ptr<TEchoMessage> confirm = ReadConfirmation(area, GroupOf(area, settings), message, env);
        if (confirm)
            result.confirmationSaved = confirm->Save(&area, true, settings.kludgeDefaults);
    }
    return result;
}
