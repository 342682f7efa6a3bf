// One FidoNet message as the windows and the composer see it: the common header, the kludge lines
// as an ordered list of name/value pairs, the visible body and the tail of SEEN-BY and trailing
// ^A lines. It is loaded from and saved to its area through the message base layer, turning the
// layer's control string and text into this split form and back.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "msgbase/MsgBase.h"

class TEchoArea;

/// The kludge values every new message gets (PID, TZUTC, CHRS) and where its MSGID serials are
/// counted. An empty PID or CHRS adds no kludge; an empty TZUTC gives the offset of the local
/// clock at the moment of writing. Filled by the caller from the settings; this layer never reads
/// them itself.
struct TKludgeDefaults {
    std::string pid;
    std::string tzutc;
    std::string chrs;
    /// The file that keeps the last MSGID serial handed out (in the program directory), shared by
    /// every process that writes as this user; "" counts within this process only.
    std::string serialFile{};
};

/// Why a save did not happen. Saved is success.
enum class TSaveStatus {
    Saved,
    NoBase,           ///< no area, or its base is not open
    NoOriginAddress,  ///< a new message whose origin address is not a FidoNet address (0:0/0)
    OpenFailed,       ///< the base refused a message handle (MbLastError tells why)
    WriteFailed,      ///< the base refused the write (MbLastError tells why)
};

/// The reason in a sentence for a command line or a log; the windows show their strings-file text.
std::string_view ToString(TSaveStatus status);

/// True for an address a message may be sent from: zone and net are not 0.
bool IsOriginAddress(const TFidoAddr& addr);

using TKludge = std::pair<std::string, std::string>;

class TEchoMessage {
public:
    /// An empty message: no handle, no area, zeroed header, number 0.
    TEchoMessage() = default;
    /// Loads message `number` of `area` (opened read/write, the handle is kept). With number 0, no
    /// area, an area without a base, or a failed open or read, the result is an empty message
    /// whose handle is null; callers test the handle with MbCheckMessage.
    TEchoMessage(TEchoArea* area, uint32_t number);
    /// Copies area, header, kludges, body, tail and the missing-text mark. The copy has no handle
    /// and number 0.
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
    /// The character set the message's kludges name (charset/Charsets.h: a code page number or
    /// kUtf8): CHRS, else CHARSET, else CODEPAGE; nullopt when none names a set we know.
    std::optional<int> DeclaredCharset() const;
    /// The set to read the message in: the declared one when `byKludge` and there is one, else
    /// `fallback` (the code page the user chose).
    int ReadingCharset(bool byKludge, int fallback) const;
    /// Splits one kludge field (no leading ^A): the name ends at the first colon or blank; the
    /// value starts after the colon or at the blank, leading blanks skipped.
    static TKludge ParseKludge(std::string_view field);
    /// Appends the fields of a ^A-separated control string to the kludge list.
    void ParseControl(std::string_view ctrl);
    /// Splits a text as read from a base into body, tail and kludges (the ^A lines inside the
    /// body go to the front of the kludge list, in text order); replaces body and tail.
    void SplitText(std::string_view text);

    /// The control string for writing: ^A name, then " " for INTL, FMPT and TOPT or ": " for any
    /// other name, then the value, for every pair in order; NULs are left out.
    std::string ControlString() const;
    /// The kludges for display: ^A name ": " value "\r" for every pair.
    std::string KludgeText() const;
    /// Body followed by tail: the text written to the base.
    std::string Text() const { return body + tail; }

    /// Writes the message into `area` (becoming its area): at its number, or as a new message when
    /// the number is 0. `isNew` gives it a fresh MSGID, the kludge defaults and the present date
    /// (the CHRS of the defaults for a CP866 message, the kludge of its own `textSet` for another),
    /// and is refused (NoOriginAddress, nothing written) when the origin address is not one.
    /// In a netmail area INTL (and FMPT/TOPT for points) are set from the header. Before writing,
    /// body and tail get CR line ends in the message itself (the tail without empty lines below
    /// it), and a new message's body is made text throughout (StoredBody). On success the
    /// message keeps the open handle, its number is its position in the base, a reply is linked
    /// to its parent, and in a *.msg area the high-water mark is lowered below it so the tosser
    /// scans it. Control characters (below 0x20) are dropped from the sender, recipient and
    /// subject first, so that no field can carry a kludge or an AREA line into a stored text, and
    /// NUL bytes from the text, which would end it early in the bases that end texts with one. A
    /// failed write leaves the base as the format leaves one (MbLastError tells why).
    TSaveStatus Write(TEchoArea* area, bool isNew, const TKludgeDefaults& defaults);
    /// Write(...) == TSaveStatus::Saved.
    bool Save(TEchoArea* area, bool isNew, const TKludgeDefaults& defaults)
    {
        return Write(area, isNew, defaults) == TSaveStatus::Saved;
    }

    /// Puts the origin address ("%d:%d/%d.%d") between the last pair of parentheses of the last
    /// " * Origin:" line of the body (one that follows a carriage return), shortening the origin's
    /// text when the line grows past kMaxOriginLine. No such line or no parentheses: nothing
    /// changes.
    void UpdateOriginAddress();

    MbMessage* handle = nullptr;   ///< open message of the base, null when not open
    TEchoArea* area = nullptr;     ///< owning area
    MbHeader header{};
    uint32_t number = 0;           ///< position in the area; 0 for a message not yet saved
    std::string body;              ///< text without kludge lines and without the tail
    std::string tail;              ///< trailing SEEN-BY and ^A lines, as text
    std::vector<TKludge> kludges;
    /// The base holds this message's header but cannot give its text (a JAM base of headers
    /// only, a text file cut short): `body` is empty for that reason, not because the author
    /// wrote nothing. The tail and the kludges are there all the same.
    bool textMissing = false;
    /// The set the header fields, body and tail are written in: the declared one of a message
    /// read from a base (CP866 when it declares none), the outgoing set of a new one. A new UTF-8
    /// message is stored as UTF-8 throughout and says so in its CHRS kludge.
    int textSet = 25;

private:
    void CloseHandle();
};

/// DeclaredCharset over a control string (^A-separated kludge fields) without building a message:
/// for the lists, which read only the headers and the control information.
std::optional<int> DeclaredCharsetOfControl(std::string_view ctrl);

/// Copies `text` into a header field of `size` bytes (NUL-terminated, as CopyField does), cut
/// where it would not fit at a character boundary of `set`: never inside a UTF-8 sequence.
void CopyHeaderField(char* field, size_t size, std::string_view text, int set);

/// The text of a header field: its bytes up to the first NUL (all of them when none ends it).
template <size_t N>
std::string HeaderFieldText(const char (&field)[N])
{
    return std::string(MbFieldText(field, N));
}

/// Reads the messages of one area for a search of their bodies: each message's header as stored
/// (its addresses not completed from the kludges), its body exactly as a loaded TEchoMessage has
/// it and the character set its kludges name, without the work such a search does not need (the
/// kludge list, the tail, the addresses), into buffers kept from one message to the next. The
/// base is read as TEchoMessage reads it, so a message reads here exactly when
/// TEchoArea::OpenMessage gives it. One reader per thread, over an area object no other thread
/// uses meanwhile.
class TBodyReader {
public:
    /// Reads from `area`, which must outlive the reader.
    explicit TBodyReader(TEchoArea& area) : m_area(&area) {}

    /// Reads message `number`. False where TEchoArea::OpenMessage(number) gives no message (no
    /// base, number out of range, a message that cannot be opened or read); Header and Body are
    /// then undefined until the next successful Read.
    bool Read(uint32_t number);
    const MbHeader& Header() const { return m_header; }
    /// The body, valid until the next Read.
    std::string_view Body() const { return m_body; }
    /// The set the message's kludges name, as TEchoMessage::DeclaredCharset gives it.
    std::optional<int> DeclaredCharset() const { return m_declared; }

private:
    TEchoArea* m_area;
    MbHeader m_header{};
    std::string m_text;     // the stored text, up to its first NUL
    std::string m_ctrl;     // the stored control string, looked at only for the set
    std::string m_scratch;  // a body with ^A lines inside, put together
    std::string_view m_body;
    std::optional<int> m_declared;
    std::string m_setKey;      // the values of the kludges m_declared was worked out from
    std::string m_setKeyNext;
    bool m_setKnown = false;   // m_declared was worked out once
};

/// Eight upper-case hex digits: the larger of the UTC seconds since 1970 and the last serial
/// handed out + 1. The last serial is kept in `stateFile` (created when missing), read and written
/// under its byte-0 lock, so serials stay unique across processes and restarts (and, counted in
/// seconds, until 2106); when `stateFile` is "" or cannot be used, the last serial of this process
/// counts.
std::string NewMsgIdSerial(const std::string& stateFile = {});
/// "%u:%u/%u.%u" of the address, a blank, and a new serial: the value of a MSGID kludge.
std::string MsgIdValue(const TFidoAddr& addr, const std::string& stateFile = {});

/// The TZUTC kludge's value for the local clock's offset from UTC at `t`: "0300", "-0500", "0000".
std::string TzutcOf(std::time_t t);

/// Longest origin line, in characters without its line end.
constexpr size_t kMaxOriginLine = 79;
/// " * Origin: " + text + " (" + address ("%u:%u/%u.%u") + ")" + CR, the text cut (and its
/// trailing blanks dropped) where the line would pass kMaxOriginLine; the address stays whole.
std::string OriginLine(std::string_view text, const TFidoAddr& addr);

/// A body as the network must get it: every line end (CR LF, a lone LF) one CR, the last line
/// ended too, no NUL (which would end the stored text there), and a line the user wrote that a
/// reader would take for control data made text: ^A at a line's start becomes "@",
/// "SEEN-BY:" becomes "SEEN+BY:", and an "AREA:" line before the first line of text (which a
/// *.msg reader takes for the echo tag) gets a leading blank.
std::string StoredBody(std::string_view body);
/// Every line end one CR, the last line ended, no NUL (for a tail, or a body copied as it is,
/// whose lines stay as they are).
std::string StoredLineEnds(std::string_view text);
