// What the reading panes ask of the main window: the reply-chain box and the window title.
#pragma once

#include <string>

class TEchoArea;
class TEchoMessage;

class IReadingHost {
public:
    virtual ~IReadingHost() = default;
    /// Fills the reply-chain box for `message` of `area`; empties it for none.
    virtual void FillChainList(const TEchoMessage* message, TEchoArea* area) = 0;
    /// "Lorvanta - <tag>" while an area is current.
    virtual void SetAreaTitle(const std::string& tag) = 0;
    /// Tells in the status bar why `area` (the area just made current, or null) has no base.
    virtual void ShowAreaState(const TEchoArea* area) = 0;
};
