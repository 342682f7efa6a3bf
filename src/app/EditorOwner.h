// What an editor window asks of the window that opened it: saving the message where the reading
// window can show it, with the copies the user asked for.
#pragma once

#include "app/EchoList.h"

class QWidget;
class TEchoArea;
class TEchoMessage;

class IEditorOwner {
public:
    virtual ~IEditorOwner() = default;
    /// Writes `message` into `area` as a new message (at its number when it has one), shows it
    /// in the reading window, then writes a copy into every other area ticked in `sendAlso`
    /// (netmail copies get editors of their own). False when the message itself was not saved;
    /// the user has been told why, with `editor` as the owner of the message box.
    virtual bool SaveEditedMessage(TEchoMessage& message, TEchoArea* area, const TAreaTicks& sendAlso,
                                   QWidget* editor) = 0;
};
