// What the reading panes ask of the main window: the reply-chain box, the window title and the
// place where faults are told.
#pragma once

#include <string>

class TEchoArea;
class TEchoMessage;

class IReadingHost {
public:
    virtual ~IReadingHost() = default;
    /// Fills the reply-chain box for `message` of `area`; empties it for none.
    virtual void FillChainList(const TEchoMessage* message, TEchoArea* area) = 0;
    /// "Lorvanta - <tag>" while an area is current, with "(только чтение)" after it when its base
    /// may only be read.
    virtual void SetAreaTitle(const std::string& tag, bool readOnly) = 0;
    /// Tells the user of a fault (a CP1251 text from the strings file that names the file at
    /// fault) and logs it: in the status bar while the window is open, in a message box at exit.
    virtual void ReportFault(const std::string& textAnsi) = 0;
    /// Tells in the status bar why `area` (the area just made current, or null) has no base.
    virtual void ShowAreaState(const TEchoArea* area) = 0;
};
