// The message areas: one echomail conference, netmail or local area over its open base. An area
// owns the base handle, gives out messages, rewrites headers, deletes, makes new messages and
// replies, links replies, keeps the user's last-read mark in the tosser's own last-read file and
// counts new messages between runs. The three kinds differ only in the seven virtual operations,
// declared in this order: user key, store and load last-read, link and collect replies, set and
// get the read mark.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/EchoMessage.h"
#include "msgbase/MsgBase.h"
#include "platform/ProfileFile.h"

/// The user's names (the first is the one last-read marks are kept under) and addresses (the
/// first is the main address), as the caller has them from the settings.
struct TUserIdentity {
    std::vector<std::string> names;
    std::vector<TFidoAddr> addresses;
};

/// One row for the database export: the insert statement with four parameter markers and the
/// values to bind to them, in order: from, to, subject, body.
struct TExportRow {
    std::string statement;
    std::array<std::string, 4> values;
};

/// Whether an area has its base, and why not.
enum class TBaseState {
    Open,           ///< the base is open
    FolderMissing,  ///< no base, and the folder it would be made in does not exist: nothing made
    OpenFailed,     ///< the base could not be opened or made (BaseError() tells why)
};

class TEchoArea {
public:
    /// Area type codes of the creators.
    enum : int { kNetmail = 0, kEchomail = 1, kLocal = 2 };

    /// Stores the values; the base is opened with MbOpenArea(basePath, mode, flags) when it is
    /// first needed (Base() and everything that reads or writes it), so an area a command never
    /// touches costs no open and no close. A base that cannot be opened leaves the area without
    /// one (Base() null, no messages); the open is not tried again. A mode that may make the base
    /// makes it only when the folder it goes in exists (for a *.msg directory, the folder above
    /// it): a path from a configuration written elsewhere never makes folders.
    /// `addrZoneNet` holds the zone in its low and the net in its high 16 bits, `addrNodePoint` the
    /// node low and the point high.
    TEchoArea(std::string tag, std::string basePath, uint16_t flags, uint16_t mode,
              uint32_t addrZoneNet, uint32_t addrNodePoint, std::string description,
              std::string group, int typeCode);
    /// Closes the base when it is open.
    virtual ~TEchoArea();
    TEchoArea(const TEchoArea&) = delete;
    TEchoArea& operator=(const TEchoArea&) = delete;

    // The seven operations of the kinds, in this order.
    /// The key last-read marks are kept under for `userName`.
    virtual uint32_t UserKey(std::string_view userName) const = 0;
    /// Stores a last-read value; false when the file could not be opened or written.
    virtual bool StoreLastRead(int32_t value, uint32_t key) = 0;
    /// The stored last-read value, 0 when there is none or the file cannot be read.
    virtual int32_t LoadLastRead(uint32_t key) const = 0;
    /// The file the last-read values are kept in (for telling the user which one failed).
    virtual std::string LastReadFile() const = 0;
    /// Links a reply just saved in this area to its parent (the reply's header.replyTo). True
    /// when the link is stored or was there already.
    virtual bool LinkReply(const TEchoMessage& reply) = 0;
    /// Appends the ids of the replies of the message with header `parent` to `ids`, each once.
    virtual void CollectReplies(const MbHeader& parent, std::vector<uint32_t>& ids) const = 0;
    virtual void SetReadMark(MbHeader& header, bool read) const = 0;
    virtual bool ReadMark(const MbHeader& header) const = 0;

    /// Message `number` (1 ... count) with its addresses completed from its kludges; null when it
    /// cannot be opened.
    std::unique_ptr<TEchoMessage> OpenMessage(uint32_t number);
    /// The header of message `number`; a zeroed header when it cannot be read.
    MbHeader ReadHeader(uint32_t number) const;
    /// The header of message `number` with its addresses completed as OpenMessage completes them,
    /// from the control information alone: the text is not read (kludge lines inside a text, which
    /// OpenMessage would also look at, are not). `ctrl` is scratch room, reused from call to call.
    /// False when the message cannot be read.
    bool ReadListedHeader(uint32_t number, MbHeader& header, std::string& ctrl) const;
    /// Rewrites the header of message `number`, keeping its text and kludges, and its addresses as
    /// the base holds them (those of `header` are not written). False when the message cannot be
    /// opened, read or written (MbLastError tells why); the base is then as the format leaves it.
    bool WriteHeader(uint32_t number, const MbHeader& header);
    /// Deletes message `number`. A *.msg base lowers its high-water mark only when it pointed past
    /// the highest message left.
    bool DeleteMessage(uint32_t number);
    /// A new message without a handle from `fromName` (cut to 35 characters) at `ownAddr`, to
    /// `destAddr`; local, and in a netmail area also private, with the origin chosen from
    /// `ownAddresses` by the destination.
    std::unique_ptr<TEchoMessage> NewMessage(std::string_view fromName, const TFidoAddr& ownAddr,
                                             const std::vector<TFidoAddr>& ownAddresses,
                                             const TFidoAddr& destAddr = {});
    /// A new message answering `parent`, from the user's first name at the area's own address,
    /// to the parent's sender and origin, with the parent's subject. With `withReply` it is linked
    /// to the parent: replyTo the parent's id and a REPLY kludge with the parent's MSGID.
    std::unique_ptr<TEchoMessage> NewReply(const TEchoMessage& parent, bool withReply,
                                           const TUserIdentity& user);

    /// The insert statement adding `msg` to the export table `table` (a quoted identifier; a quote
    /// character inside the name is doubled) and its four values: CR becomes CR LF (a CR after
    /// a CR is dropped), then the text is converted from the base's to the display code page.
    /// The values are meant to be bound to the statement's markers, never pasted into it.
    static TExportRow ExportLine(const TEchoMessage& msg, std::string_view table,
                                 char identifierQuote = '"');

    /// Last-read mark of `userName`: the helpers over the three virtual operations.
    int32_t LastRead(std::string_view userName) const { return LoadLastRead(UserKey(userName)); }
    bool SetLastRead(std::string_view userName, int32_t value)
    {
        return StoreLastRead(value, UserKey(userName));
    }

    /// The key of this area in the [NewMessages] section: the tag with '=' replaced by '_', and a
    /// leading '[' or ';' (a section line, a comment in the settings file) as well.
    std::string NewMessagesKey() const;
    /// New messages = message count minus the count stored at the last run under [NewMessages]
    /// (0 when none is stored, so a first visit counts every message); never below 0. Reads the
    /// stored count only; the base is opened when NewCount() is first asked.
    void ReadNewCount(const platform::ProfileFile& settings);
    /// Puts the count of messages seen (the present count less those still new) into the
    /// settings document for the next run, so that an area not opened keeps its new messages
    /// (the caller saves the document).
    void WriteNewCount(platform::ProfileFile& settings) const;
    int NewCount() const;
    void SetNewCount(int count)
    {
        m_newCount = count;
        m_newCountKnown = true;
    }

    // The editor windows open on this area's messages, by key (the windows are opaque here).
    void RegisterWindow(int key, void* window);
    /// Removes every entry of `window`.
    void UnregisterWindow(void* window);
    /// The first window registered under `key`, null when none.
    void* FindWindow(int key) const;
    const std::vector<std::pair<int, void*>>& Windows() const { return m_windows; }

    /// The open base, opened now when this is the first question asked of it; null when it
    /// cannot be opened.
    MbArea* Base() const { return m_openTried ? m_base : OpenBase(); }
    /// Opens the base again, so that the count and the messages are those on disk now (another
    /// program, the tosser, changed them). False, with the old handle kept, when the base cannot
    /// be opened again or a message of the old handle is still open.
    bool Reopen();
    TBaseState BaseState() const
    {
        Base();
        return m_baseState;
    }
    /// The error code of the failed open (OpenFailed), else 0.
    uint16_t BaseError() const
    {
        Base();
        return m_baseError;
    }
    /// The system's error number behind the failed open (0 when it was not the system's).
    int BaseSysError() const
    {
        Base();
        return m_baseSysError;
    }
    /// The folder the base lies in: that of the base's files, the one above a *.msg directory.
    std::string BaseFolder() const;
    /// Number of messages in the base, 0 without one.
    uint32_t MessageCount() const { return Base() ? m_base->count : 0; }
    /// The base is an echomail base (its kind is 1).
    bool IsEchoBase() const { return Base() && m_base->kind == 1; }
    /// The base could be opened for reading only (the files' permissions, read-only media): it
    /// shows its messages and refuses every change (MB_EREADONLY).
    bool ReadOnly() const { return Base() && m_base->readOnly; }
    bool IsMsgDir() const { return (m_flags & (kMbOpenSquish | kMbOpenJam)) == 0; }
    bool IsNetmail() const { return m_typeCode == kNetmail; }

    const std::string& Tag() const { return m_tag; }
    const std::string& BasePath() const { return m_basePath; }
    const std::string& Group() const { return m_group; }
    const std::string& Description() const { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }
    int TypeCode() const { return m_typeCode; }
    uint16_t OpenFlags() const { return m_flags; }
    uint32_t AddrZoneNet() const { return m_addrZoneNet; }
    uint32_t AddrNodePoint() const { return m_addrNodePoint; }
    /// The area's own address from the two packed words.
    TFidoAddr Address() const;

    /// Opens `number` for reading, reads its header, closes it. False when it cannot be read.
    bool ReadHeaderInto(uint32_t number, MbHeader& header) const;

    // Messages by unique id. A number names a position, and positions move whenever any program
    // sharing the base (a tosser appending or purging) adds or removes an earlier message; the
    // unique id stays with its message. Whoever acts on several messages takes their ids first
    // and maps each one to its position right before acting on it, through these calls.
    /// The position of the message with unique id `id` as the base stands, 0 when it is not there
    /// (or `id` is 0).
    uint32_t NumberOfId(uint32_t id) const;
    /// The unique id of message `number`, 0 when there is no such message.
    uint32_t UniqueId(uint32_t number) const;
    /// Deletes the message with unique id `id`. The id is mapped to its position under the base's
    /// lock (Squish: the lock is held from the mapping to the end of the delete; JAM: the delete
    /// takes the lock itself and checks under it that the index record found is still that
    /// message's; *.msg: the id is the file number, removed by name). False, with MbLastError
    /// MB_ENOTFOUND, when the message has gone; false with the layer's error when the delete fails.
    bool DeleteById(uint32_t id);
    /// Sets the read mark of the message with unique id `id` and rewrites its header when the
    /// mark changes, mapping the id as DeleteById does. False when the message has gone or its
    /// header cannot be read or written.
    bool SetReadMarkById(uint32_t id, bool read);

protected:
    /// Called once the base has been opened (on its first use), for what a kind keeps beside it.
    virtual void BaseOpened() const {}
    /// What linking a saved reply starts from: the reply's id, its parent's position and the
    /// parent's header. False when the reply is not saved or its parent is gone or unreadable.
    bool ReplyAndParent(const TEchoMessage& reply, uint32_t& replyId, uint32_t& parent,
                        MbHeader& parentHeader) const;

private:
    void CompleteAddresses(TEchoMessage& msg) const;
    /// Completes the addresses of `h` from the kludges `kludge(name)` gives (a string each).
    template <typename Kludge>
    void CompleteAddressesFrom(const Kludge& kludge, MbHeader& h) const;
    MbArea* OpenBase() const;
    template <class Step>
    bool StepOnId(uint32_t id, Step step);
    bool BaseExists() const;

    std::vector<std::pair<int, void*>> m_windows;
    mutable MbArea* m_base = nullptr;
    mutable bool m_openTried = false;
    std::string m_basePath;
    std::string m_group;
    int m_typeCode = kEchomail;
    std::string m_tag;
    std::string m_description;
    uint32_t m_addrZoneNet = 0;
    uint32_t m_addrNodePoint = 0;
    int64_t m_seenCount = 0;  // the count stored under [NewMessages] at the last run
    mutable int m_newCount = 0;
    mutable bool m_newCountKnown = true;
    uint16_t m_flags = 0;
    uint16_t m_openMode = kMbModeOpen;
    mutable TBaseState m_baseState = TBaseState::OpenFailed;
    mutable uint16_t m_baseError = 0;
    mutable int m_baseSysError = 0;
};

/// A JAM area: last-read records in <base>.jlr keyed by the CRC of the user name; replies form a
/// chain (the parent's first reply, then each answer's next reply).
class TJamEchoArea final : public TEchoArea {
public:
    /// As TEchoArea's. A base that opens without its .jlr (made by an earlier version of this
    /// program, or by a tool that left it out) gets an empty one when it is opened: tossers take a
    /// JAM base without it for missing and make it anew, wiping what it held. Where it cannot be
    /// made, nothing else changes.
    TJamEchoArea(std::string tag, std::string basePath, uint16_t flags, uint16_t mode, uint32_t addrZoneNet,
                 uint32_t addrNodePoint, std::string description, std::string group, int typeCode);
    void BaseOpened() const override;
    uint32_t UserKey(std::string_view userName) const override;
    bool StoreLastRead(int32_t value, uint32_t key) override;
    int32_t LoadLastRead(uint32_t key) const override;
    std::string LastReadFile() const override;
    bool LinkReply(const TEchoMessage& reply) override;
    void CollectReplies(const MbHeader& parent, std::vector<uint32_t>& ids) const override;
    void SetReadMark(MbHeader& header, bool read) const override;
    bool ReadMark(const MbHeader& header) const override;
};

/// A Squish area: last-read value in <base>.sql; replies in the nine reply slots; the read mark
/// is an attribute bit.
class TSqEchoArea final : public TEchoArea {
public:
    using TEchoArea::TEchoArea;
    uint32_t UserKey(std::string_view userName) const override;
    bool StoreLastRead(int32_t value, uint32_t key) override;
    int32_t LoadLastRead(uint32_t key) const override;
    std::string LastReadFile() const override;
    bool LinkReply(const TEchoMessage& reply) override;
    void CollectReplies(const MbHeader& parent, std::vector<uint32_t>& ids) const override;
    void SetReadMark(MbHeader& header, bool read) const override;
    bool ReadMark(const MbHeader& header) const override;
};

/// A *.msg directory: last-read values in <dir>lastread; one reply link (the first reply).
class TMsgEchoArea final : public TEchoArea {
public:
    using TEchoArea::TEchoArea;
    uint32_t UserKey(std::string_view userName) const override;
    bool StoreLastRead(int32_t value, uint32_t key) override;
    int32_t LoadLastRead(uint32_t key) const override;
    std::string LastReadFile() const override;
    bool LinkReply(const TEchoMessage& reply) override;
    void CollectReplies(const MbHeader& parent, std::vector<uint32_t>& ids) const override;
    void SetReadMark(MbHeader& header, bool read) const override;
    bool ReadMark(const MbHeader& header) const override;
};
