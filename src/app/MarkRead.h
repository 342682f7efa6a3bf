// Marking a message read the first time it is shown, and answering its return-receipt request.
#pragma once

#include <memory>

class TEchoArea;
class TEchoMessage;
struct TSettings;
class TMessageStrings;

/// What showing an unread message changed.
struct TMarkReadResult {
    bool marked = false;           ///< the message was unread and is now marked read
    bool headerWritten = false;    ///< its header was rewritten in the area
    bool confirmationAsked = false;  ///< the message asks for a return receipt
    bool confirmationSaved = false;  ///< a read confirmation was written into the area
};

/// For a message not yet read: a local message from one of the user's addresses to that same
/// address also gets Received; the read mark is set and the header rewritten; a message from
/// someone else asking for a return receipt gets a confirmation made from the read-receipt
/// template, written into `area` as a new message. A message already read is left alone. A header
/// or confirmation that could not be written is told by the result; the caller shows the message
/// anyway.
TMarkReadResult MarkReadOnShow(TEchoMessage& message, TEchoArea& area, const TSettings& settings,
                               const TMessageStrings& strings);
