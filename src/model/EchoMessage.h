// One FidoNet message as the windows and the composer see it: the common header, the kludge lines
// as an ordered list of name/value pairs, the visible body and the tail of SEEN-BY and trailing
// ^A lines. It is loaded from and saved to its area through the message base layer, turning the
// layer's control string and text into this split form and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "msgbase/MsgBase.h"

class TEchoArea;

/// The kludge values every new message gets (PID, TZUTC, CHRS). An empty value adds no kludge.
/// Filled by the caller from the settings; this layer never reads them itself.
struct TKludgeDefaults {
    std::string pid;
    std::string tzutc;
    std::string chrs;
};

using TKludge = std::pair<std::string, std::string>;

class TEchoMessage {
public:
    /// An empty message: no handle, no area, zeroed header, number 0.
    TEchoMessage() = default;
    /// Loads message `number` of `area` (opened read/write, the handle is kept). With number 0, no
    /// area, an area without a base, or a failed open or read, the result is an empty message
    /// whose handle is null; callers test the handle with MbCheckMessage.
    TEchoMessage(TEchoArea* area, uint32_t number);
    /// Copies area, header, kludges, body and tail. The copy has no handle and number 0.
    TEchoMessage(const TEchoMessage& other);
    TEchoMessage& operator=(const TEchoMessage&) = delete;
    /// Closes the handle when it is open.
    virtual ~TEchoMessage();

    /// The value of the first kludge named exactly `name` (case and length), "" when none.
    std::string Kludge(std::string_view name) const;
    /// Replaces the value of the first kludge named `name`, or appends a new pair.
    void SetKludge(std::string_view name, std::string_view value);
    /// Removes every kludge named `name`.
    void RemoveKludge(std::string_view name);
    /// Splits one kludge field (no leading ^A): the name ends at the first colon or blank; the
    /// value starts after the colon or at the blank, leading blanks skipped.
    static TKludge ParseKludge(std::string_view field);
    /// Appends the fields of a ^A-separated control string to the kludge list.
    void ParseControl(std::string_view ctrl);
    /// Splits a text as read from a base into body, tail and kludges (the ^A lines inside the
    /// body go to the front of the kludge list, in text order); replaces body and tail.
    void SplitText(std::string_view text);

    /// The control string for writing: ^A name, then " " for INTL, FMPT and TOPT or ": " for any
    /// other name, then the value, for every pair in order.
    std::string ControlString() const;
    /// The kludges for display: ^A name ": " value "\r" for every pair.
    std::string KludgeText() const;
    /// Body followed by tail: the text written to the base.
    std::string Text() const { return body + tail; }

    /// Writes the message into `area` (becoming its area): at its number, or as a new message when
    /// the number is 0. `isNew` gives it a fresh MSGID, the kludge defaults and the present date.
    /// In a netmail area INTL (and FMPT/TOPT for points) are set from the header. On success the
    /// message keeps the open handle, its number is its position in the base, a reply is linked to
    /// its parent, and in a *.msg area the high-water mark is lowered below it so the tosser scans
    /// it. Control characters (below 0x20) are dropped from the sender, recipient and subject
    /// first, so that no field can carry a kludge or an AREA line into a stored text, and NUL bytes
    /// from the text, which would end it early in the bases that end texts with one. Returns false
    /// when the base is not open, the message cannot be opened, or the write failed (MbLastError
    /// tells why; the base is left as the format leaves a failed write).
    bool Save(TEchoArea* area, bool isNew, const TKludgeDefaults& defaults);

    /// Puts the origin address ("%d:%d/%d.%d") between the last pair of parentheses of the last
    /// " * Origin:" line of the body (one that follows a carriage return). No such line or no
    /// parentheses: nothing changes.
    void UpdateOriginAddress();

    MbMessage* handle = nullptr;   ///< open message of the base, null when not open
    TEchoArea* area = nullptr;     ///< owning area
    MbHeader header{};
    uint32_t number = 0;           ///< position in the area; 0 for a message not yet saved
    std::string body;              ///< text without kludge lines and without the tail
    std::string tail;              ///< trailing SEEN-BY and ^A lines, as text
    std::vector<TKludge> kludges;

private:
    void CloseHandle();
};

/// Eight upper-case hex digits: (UTC seconds << 7) | (centiseconds & 0x7F), never the same value
/// twice in a row within the process (it waits for the clock when it would repeat).
std::string NewMsgIdSerial();
/// "%u:%u/%u.%u" of the address, a blank, and a new serial: the value of a MSGID kludge.
std::string MsgIdValue(const TFidoAddr& addr);
