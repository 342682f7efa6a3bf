// JAM message bases: the operation table for bases of three files, <base>.jhr (base header and
// message headers with their subfields), <base>.jdt (texts) and <base>.jdx (index). Converts the
// JAM header and its subfields to and from MbHeader plus the control string, and keeps SEEN-BY,
// PATH and Via lines in subfields, putting them back after the text when a message is read.

/*
** NOTES ON THE DESIGN OF THE JAM FORMAT CODE
**
** Files. A base we create gets all four files at once: the three below and an empty <base>.jlr
** (last-read records, kept by the message model), without which tossers take the base for
** missing and create it anew.
**
** Layouts. All integers are little-endian; every record is read and written field by field.
** Stored on disk and read by tossers and other readers: never change an offset.
**
**   Base header, offset 0 of .jhr, 1024 bytes:
**      0  4  signature "JAM\0"
**      4  4  date created (seconds since 1970, local wall time)
**      8  4  modification counter
**     12  4  number of active messages
**     16  4  password CRC (0xFFFFFFFF: none)
**     20  4  base message number (JAM number of index record 0)
**     24  4  high-water mark (the first reserved word; ours, not part of the published format)
**     28 996 reserved; kept byte for byte as found
**
**   Message header, anywhere in .jhr after the base header, 76 bytes, then its subfields:
**      0  4  signature "JAM\0"          40  4  date received
**      4  2  revision (1)               44  4  date processed
**      6  2  reserved                   48  4  message number
**      8  4  length of the subfields    52  4  attributes (bit 31: deleted)
**     12  4  times read                 56  4  second attribute word
**     16  4  CRC of the MSGID text      60  4  offset of the text in .jdt
**     20  4  CRC of the REPLY text      64  4  length of the text
**     24  4  reply-to                   68  4  password CRC
**     28  4  first reply                72  4  cost
**     32  4  next reply
**     36  4  date written (local wall time)
**   Subfield: u16 id, u16 high id (0), u32 data length, data (no NUL).
**
**   Index record, .jdx, 8 bytes: u32 JAM CRC of the receiver's name, u32 header offset in .jhr;
**   0xFFFFFFFF twice for a removed message. Record k is JAM message number base + k.
**
** Order of writes. A new message is written text first (end of .jdt), then its header and
** subfields (end of .jhr), then its index record (end of .jdx), then the base header. A rewrite
** that changes no field a subfield holds (marking read, reply links, attributes) writes the 76
** fixed bytes alone, in place, and leaves the subfields' bytes as their writer left them. A rewrite
** whose subfields keep their length is written in place; one whose subfields change length (a
** shorter one would leave a gap that readers walking .jhr header by header cannot skip) writes
** the new header at the end of .jhr, then points the index record at it, and only then marks the
** old header deleted. A delete removes the index record first, then marks the header deleted,
** then writes the base header. Every write of one operation goes through a
** WriteTxn: the sizes of the three files are noted first, every overwritten range is saved
** before it is overwritten, and the first failed write stops the operation, puts the saved bytes
** back and cuts the files to their noted sizes (error 4).
**
** Lock protocol with the tosser. Writers serialise on a write lock of byte 0 of .jhr (an
** open-file-description lock, so our own second handle on the same base is excluded as well).
** WriteMessage and CloseArea wait for it (10 tries one second apart) unless the caller holds it
** through LockBase; DeleteMessage and LockBase try once. CloseArea takes it only when it has
** something to write (a changed high-water mark, an active count the index put right): closing a
** base that was only read writes nothing and leaves the modification counter alone, so readers
** that cache by the counter keep their copies. Readers take no lock. Under the lock the
** base header is read again from disk, because the tosser may have added messages since we
** loaded it; a changed modification counter or active count drops our copy and the in-memory
** index. Before a message is rewritten or deleted, its index record is read again and must still
** point at the header we opened.
**
** The count shown at open. The base header is the last write of every operation, so a writer
** that died before it leaves an active count that disagrees with the index (one message more in
** .jdx after an add, one fewer after a delete). Opening loads the index: it reads .jdx whole (one
** read) and counts the records that lead to a header. When that number is the active count, no
** record leads to a deleted header (every delete lowers the count) and the index is taken as it
** stands, "trusted"; otherwise every header's deleted bit is read and the count shown is the one
** the messages give. A trusted index that leads to a deleted header after all (a count left
** wrong by exactly as much as a deleted header was left indexed) is verified when the header is
** met, and the message is looked up again.
**
** Reading. The headers a verifying load checks are read through a window of .jhr moved forward in
** offset order, so a base costs a few large reads, not one per message. Opening a message reads
** its header and subfields in one positioned read (a second only for very long subfield lists).
** The control string and the trailer are never built as texts for reading: their lengths are
** summed while the subfields are walked, and their pieces (keywords and subfield data) are copied
** straight into the caller's buffers. File sizes are asked of the system only when a range does
** not fit in the size seen last (other writers only append). A reader going through the messages
** in order is served from a 64 KiB read-ahead window of .jhr (headers and subfields) and one of
** .jdt (texts). The windows hold what the files held while the modification counter had the value
** read when they were filled: an open for reading reads the counter (4 bytes) and drops them when
** it moved, unless the last look is less than 10 ms old and no handle of this process has written
** since (a look per message would cost a system call per message); every write of this handle and
** every refresh under the lock that finds the base changed drops them too. A header from a window
** must still carry the signature and be whole, and a text from a window must be whole, else it is
** read again from the file. The subfields of a message read from a window view the window's
** buffer, which the message shares; a window still shared when it moves on gets a buffer of its
** own. Replacing a message (open mode 0) and everything that writes reads the files directly. A
** message closed leaves its state to the next one opened, so reading in order allocates nothing
** per message.
** A delete under the lock whose refresh found the base unchanged drops its one entry from the
** in-memory index instead of loading the index again.
**
** Invariants:
**  (1) An index record is never written before the header it points to, and a header never
**      before its text: a reader that follows the index finds whole messages only.
**  (2) A failed write leaves the three files as they were: same sizes, same bytes.
**  (3) The old header of a moved message is marked deleted only after the index points away
**      from it.
**  (4) No length read from a file sizes an allocation unless it is bounded by that file's size.
**  (5) Nothing in the base header is written that was not read under the lock, except the
**      fields this operation changes, and the reserved bytes are written back as they were.
**  (6) A header offset below the base header is never followed: such an index record counts as
**      damaged, so no write can land on the base header through it.
**  (7) A rewrite keeps what MbHeader and the control string do not carry: subfields we do not
**      produce (and the address subfields outside netmail), unmapped attribute bits, the date
**      received, the second attribute word, the password CRC, and the exact seconds of dates
**      that read back unchanged. Marking a message read changes only its read bit.
*/

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "msgbase/Control.h"
#include "msgbase/Crc32.h"
#include "msgbase/MsgbaseInternal.h"
#include "msgbase/ReadWindow.h"
#include "platform/Ascii.h"
#include "platform/Bytes.h"
#include "platform/File.h"
#include "platform/Time.h"

namespace {

using platform::Get16LE;
using platform::Get32LE;
using platform::Put16LE;
using platform::Put32LE;

constexpr uint32_t kBaseHeaderSize = 1024;
constexpr uint32_t kMsgHeaderSize = 76;
constexpr uint32_t kIndexRecordSize = 8;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kJamDeleted = 0x80000000u;
constexpr uint64_t kMaxFileOffset = 0xFFFFFFFFu;  // offsets and lengths on disk are 32-bit

// Base header fields (offsets). Stored on disk; never change.
constexpr size_t kBhSignature = 0;
constexpr size_t kBhDateCreated = 4;
constexpr size_t kBhModCounter = 8;
constexpr size_t kBhActive = 12;
constexpr size_t kBhPasswordCrc = 16;
constexpr size_t kBhBaseNumber = 20;
constexpr size_t kBhHighWater = 24;

// Subfield identifiers. Stored on disk; never renumber.
enum : uint16_t {
    kSfOrigAddr = 0,
    kSfDestAddr = 1,
    kSfSender = 2,
    kSfReceiver = 3,
    kSfMsgid = 4,
    kSfReply = 5,
    kSfSubject = 6,
    kSfPid = 7,
    kSfVia = 8,
    kSfKludge = 2000,
    kSfSeenBy = 2001,
    kSfPath = 2002,
    kSfFlags = 2003,
    kSfTzutc = 2004,
};

// JAM attribute bits and their MbHeader counterparts. Stored on disk; never renumber.
struct AttrPair {
    uint32_t jam;
    uint32_t mb;
};
constexpr AttrPair kAttrMap[] = {
    {0x00000001u, kAttrLoc},  {0x00000002u, kAttrIntr}, {0x00000004u, kAttrPvt},
    {0x00000008u, kAttrRcd},  {0x00000010u, kAttrSnt},  {0x00000020u, kAttrKs},
    {0x00000080u, kAttrHold}, {0x00000100u, kAttrCra},  {0x00000200u, kAttrImmediate},
    {0x00000400u, kAttrDir},  {0x00001000u, kAttrFrq},  {0x00002000u, kAttrAtt},
    {0x00010000u, kAttrRrq},  {0x00020000u, kAttrCreq}, {0x00040000u, kAttrOrph},
    {0x40000000u, kAttrLocked},
};
constexpr uint32_t kJamTypeLocal = 0x00800000u;
constexpr uint32_t kJamTypeEcho = 0x01000000u;
constexpr uint32_t kJamTypeNet = 0x02000000u;
constexpr uint32_t kJamTypeMask = kJamTypeLocal | kJamTypeEcho | kJamTypeNet;

uint32_t JamToMbAttributes(uint32_t jam)
{
    uint32_t mb = 0;
    for (const auto& p : kAttrMap)
        if (jam & p.jam)
            mb |= p.mb;
    return mb;
}

uint32_t MbToJamAttributes(uint32_t mb)
{
    uint32_t jam = 0;
    for (const auto& p : kAttrMap)
        if (mb & p.mb)
            jam |= p.jam;
    return jam;
}

uint32_t MappedJamBits()
{
    uint32_t bits = 0;
    for (const auto& p : kAttrMap)
        bits |= p.jam;
    return bits;
}

bool HasJamSignature(const unsigned char* p)
{
    return (p[0] | 0x20) == 'j' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 'm' && p[3] == 0;
}

struct MsgHeader {
    uint16_t revision = 1;      //  4
    uint16_t reserved = 0;      //  6
    uint32_t subfieldLen = 0;   //  8
    uint32_t timesRead = 0;     // 12
    uint32_t msgidCrc = kNone;  // 16
    uint32_t replyCrc = kNone;  // 20
    uint32_t replyTo = 0;       // 24
    uint32_t reply1st = 0;      // 28
    uint32_t replyNext = 0;     // 32
    uint32_t dateWritten = 0;   // 36
    uint32_t dateReceived = 0;  // 40
    uint32_t dateProcessed = 0; // 44
    uint32_t msgNum = 0;        // 48
    uint32_t attribute = 0;     // 52
    uint32_t attribute2 = 0;    // 56
    uint32_t textOffset = 0;    // 60
    uint32_t textLen = 0;       // 64
    uint32_t passwordCrc = kNone; // 68
    uint32_t cost = 0;          // 72
};

void ParseMsgHeader(const unsigned char* p, MsgHeader& h)
{
    h.revision = Get16LE(p + 4);
    h.reserved = Get16LE(p + 6);
    h.subfieldLen = Get32LE(p + 8);
    h.timesRead = Get32LE(p + 12);
    h.msgidCrc = Get32LE(p + 16);
    h.replyCrc = Get32LE(p + 20);
    h.replyTo = Get32LE(p + 24);
    h.reply1st = Get32LE(p + 28);
    h.replyNext = Get32LE(p + 32);
    h.dateWritten = Get32LE(p + 36);
    h.dateReceived = Get32LE(p + 40);
    h.dateProcessed = Get32LE(p + 44);
    h.msgNum = Get32LE(p + 48);
    h.attribute = Get32LE(p + 52);
    h.attribute2 = Get32LE(p + 56);
    h.textOffset = Get32LE(p + 60);
    h.textLen = Get32LE(p + 64);
    h.passwordCrc = Get32LE(p + 68);
    h.cost = Get32LE(p + 72);
}

void SerializeMsgHeader(const MsgHeader& h, unsigned char* p)
{
    std::memcpy(p, "JAM", 4);
    Put16LE(p + 4, h.revision);
    Put16LE(p + 6, h.reserved);
    Put32LE(p + 8, h.subfieldLen);
    Put32LE(p + 12, h.timesRead);
    Put32LE(p + 16, h.msgidCrc);
    Put32LE(p + 20, h.replyCrc);
    Put32LE(p + 24, h.replyTo);
    Put32LE(p + 28, h.reply1st);
    Put32LE(p + 32, h.replyNext);
    Put32LE(p + 36, h.dateWritten);
    Put32LE(p + 40, h.dateReceived);
    Put32LE(p + 44, h.dateProcessed);
    Put32LE(p + 48, h.msgNum);
    Put32LE(p + 52, h.attribute);
    Put32LE(p + 56, h.attribute2);
    Put32LE(p + 60, h.textOffset);
    Put32LE(p + 64, h.textLen);
    Put32LE(p + 68, h.passwordCrc);
    Put32LE(p + 72, h.cost);
}

// The data views bytes that outlive it: a read message's own copy of its subfields, or, while a
// write builds its subfields, the caller's texts and the strings the write keeps for them.
// Where a subfield of a message read goes: into MbHeader (or nowhere), into the control string,
// or into the trailer, the lines shown after the text (SEEN-BY, PATH, Via and Recd).
enum class SubfieldRole : uint8_t { Other, Control, Trailer };

struct Subfield {
    uint16_t id = 0;
    uint16_t high = 0;
    std::string_view data;
    uint8_t shape = 0;  // for the subfields of a message read: an index of kShapes (ShapeOf)
};

uint64_t SubfieldBytes(const std::vector<Subfield>& subs)
{
    uint64_t n = 0;
    for (const auto& s : subs)
        n += 8 + s.data.size();
    return n;
}

const Subfield* FindSubfield(const std::vector<Subfield>& subs, uint16_t id)
{
    for (const auto& s : subs)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Writes made through any JAM handle of this process so far: another handle on the same base
// sees at once that its read-ahead windows may be behind (CheckWindows).
uint64_t g_jamWrites = 0;

// A reader going through .jhr or .jdt in order reads 256 KiB at a time, the next stretch read by
// a helper thread while it works on this one when the helpers have time to spare (one hand-off
// and one wake a stretch: with 64 KiB the wakes cost more than they saved); a read through a
// window is at most 64 KiB.
constexpr ReadWindow::Options kJamWindow{256 * 1024, 64 * 1024, false, true};

// One active message of the in-memory index.
struct IndexEntry {
    uint32_t record = 0;     // record number in .jdx (its offset / 8)
    uint32_t hdrOffset = 0;  // header offset in .jhr
    uint32_t rcvCrc = 0;     // receiver-name CRC
};

// Header fields (subfield ids below this) whose first subfield a message notes when parsed.
constexpr size_t kFirstOfIds = 7;
constexpr uint16_t kNoSubfield = 0xFFFF;

struct JamMessage {
    uint16_t mode = 0;
    bool exists = false;        // false for a new message not yet written
    uint32_t position = 0;      // interface number, 0 for a new message
    uint32_t record = 0;
    uint32_t hdrOffset = 0;
    uint32_t rcvCrc = 0;
    MsgHeader hdr;
    // The subfields' bytes as read, which `subs` views: the read-ahead window they came from,
    // else a copy of their own.
    WindowBuffer subWindow;
    std::string subRaw;
    std::vector<Subfield> subs;
    // The index in `subs` of the first subfield of each header field, kNoSubfield for none (and
    // a last slot that ParseSubfields writes for every other id).
    uint16_t firstOf[kFirstOfIds + 1] = {kNoSubfield, kNoSubfield, kNoSubfield, kNoSubfield,
                                         kNoSubfield, kNoSubfield, kNoSubfield, kNoSubfield};
    uint32_t textPos = 0;
    // Summed when the subfields are parsed (ForEachControlPiece, ForEachTrailerPiece).
    uint64_t ctrlLen = 0;     // bytes of the control string
    uint64_t trailerLen = 0;  // bytes of the lines shown after the text
    bool netmailPartAdded = false;  // whether ctrlLen counts the fields made from the addresses
    // The two as texts, only while a rewrite turns them back into subfields.
    std::string ctrl;
    std::string trailer;

    // Empty again for the next message, keeping the room the strings and the list have grown.
    void Reset(uint16_t newMode)
    {
        mode = newMode;
        exists = false;
        position = record = hdrOffset = rcvCrc = textPos = 0;
        hdr = MsgHeader{};
        subWindow.reset();
        subRaw.clear();
        subs.clear();
        std::fill(std::begin(firstOf), std::end(firstOf), kNoSubfield);
        ctrlLen = trailerLen = 0;
        netmailPartAdded = false;
        ctrl.clear();
        trailer.clear();
    }
};

struct JamArea {
    std::string base;
    int jhr = -1;
    int jdt = -1;  // -1 for a base whose text file is missing (headers only)
    int jdx = -1;
    unsigned char header[kBaseHeaderSize] = {};
    // The modification counter and active count as last read from or written to the disk.
    uint32_t diskCounter = 0;
    uint32_t diskActive = 0;
    std::vector<IndexEntry> index;
    bool indexLoaded = false;
    bool indexVerified = false;  // every entry's header was seen not deleted (see LoadIndex)
    uint16_t openMessages = 0;
    // StoreHighWater changed the mark: closing writes it into the base header. Every write puts
    // the base header out itself, so the close has nothing else of ours to write.
    bool highWaterChanged = false;
    // The sizes of .jhr, .jdt and .jdx as last asked of the system. Other writers only append
    // while the base is open, so a size seen is a lower bound: a range that does not fit in it is
    // checked against the system's size once more before it counts as past the end.
    uint64_t seenSize[3] = {0, 0, 0};
    // Reused for reading message headers, so that reading a message allocates nothing for it.
    std::vector<unsigned char> scratch;
    // Read-ahead windows of .jhr (headers and subfields) and .jdt (texts), used only to read
    // messages. Valid while the modification counter on disk is `windowCounter`; dropped when
    // this handle writes anything and when the counter is seen to change (see CheckWindows).
    ReadWindow hdrWindow{kJamWindow};
    ReadWindow textWindow{kJamWindow};
    WindowCheck windowCheck;
    // The state and the handle of the last message closed, taken by the next one opened: a
    // reader going through the base allocates nothing per message.
    std::unique_ptr<JamMessage> spare;
    std::unique_ptr<MbMessage> spareHandle;
};


// The first subfield of a header field (an id below kFirstOfIds), or nullptr.
const Subfield* FirstOf(const JamMessage& m, uint16_t id)
{
    const uint16_t k = m.firstOf[id];
    return k == kNoSubfield ? nullptr : &m.subs[k];
}

JamArea& StateOf(MbArea* area) { return *static_cast<JamArea*>(area->state); }
JamMessage& StateOf(MbMessage* msg) { return *static_cast<JamMessage*>(msg->state); }

uint32_t BaseGet(const JamArea& a, size_t off) { return Get32LE(a.header + off); }
void BaseSet(JamArea& a, size_t off, uint32_t v) { Put32LE(a.header + off, v); }

uint64_t FileSizeOrZero(int fd)
{
    if (fd < 0)
        return 0;
    int64_t n = platform::FileSize(fd);
    return n < 0 ? 0 : uint64_t(n);
}

uint64_t& SeenSize(JamArea& a, int fd) { return a.seenSize[fd == a.jhr ? 0 : fd == a.jdt ? 1 : 2]; }

// The size of a file as the system has it now; noted as seen.
uint64_t SizeNow(JamArea& a, int fd) { return SeenSize(a, fd) = FileSizeOrZero(fd); }

// True when the file holds at least `end` bytes; asks the system only when the size seen so far
// is too small.
bool FileReaches(JamArea& a, int fd, uint64_t end) { return end <= SeenSize(a, fd) || end <= SizeNow(a, fd); }

void DropWindows(JamArea& a)
{
    a.hdrWindow.Reset();
    a.textWindow.Reset();
}

uint32_t RecordCount(JamArea& a) { return uint32_t(SizeNow(a, a.jdx) / kIndexRecordSize); }

// --- Local-time seconds ------------------------------------------------------------------------

// Local calendar time minus UTC calendar time for the present moment, both taken without
// daylight saving: the offset that turns mktime's result back into wall-clock seconds.
long CurrentLocalOffset()
{
    std::time_t now = platform::Now();
    std::tm local = platform::LocalTime(now);
    std::tm utc = platform::UtcTime(now);
    local.tm_isdst = 0;
    utc.tm_isdst = 0;
    return long(platform::MakeLocalTime(local) - platform::MakeLocalTime(utc));
}

uint32_t SecondsFromStamp(DosStamp stamp)
{
    std::time_t t = platform::MakeLocalTime(TmFromDosStamp(stamp));
    return uint32_t(int64_t(t) + CurrentLocalOffset());
}

uint32_t SecondsNow() { return uint32_t(int64_t(platform::Now()) + CurrentLocalOffset()); }

DosStamp StampFromSeconds(uint32_t seconds)
{
    if (seconds == 0)
        return DosStamp{};
    // The date words of the last two days converted: the two dates of a header, and the headers
    // of a base read in order, keep to a few days at a time.
    struct Day {
        uint32_t day = 0xFFFFFFFFu;
        uint16_t date = 0;
    };
    thread_local Day memo[2];
    const uint32_t day = seconds / 86400;
    const uint32_t secs = seconds % 86400;
    if (memo[0].day != day) {
        std::swap(memo[0], memo[1]);
        if (memo[0].day != day)
            memo[0] = Day{day, DosStampFromTm(platform::UtcTime(std::time_t(day) * 86400)).date};
    }
    DosStamp stamp;
    stamp.date = memo[0].date;
    stamp.time = uint16_t((secs % 60 / 2) | (secs / 60 % 60) << 5 | (secs / 3600) << 11);
    return stamp;
}

// --- Base header and index -----------------------------------------------------------------------

void FreshBaseHeader(JamArea& a)
{
    std::memset(a.header, 0, sizeof a.header);
    std::memcpy(a.header + kBhSignature, "JAM", 4);
    BaseSet(a, kBhDateCreated, SecondsNow());
    BaseSet(a, kBhModCounter, 1);
    BaseSet(a, kBhActive, 0);
    BaseSet(a, kBhPasswordCrc, kNone);
    BaseSet(a, kBhBaseNumber, 1);
}

bool ReadBaseHeaderFrom(int fd, unsigned char* out)
{
    if (platform::PreadAt(fd, 0, out, kBaseHeaderSize) != ssize_t(kBaseHeaderSize)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    if (!HasJamSignature(out)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    return true;
}

void NoteDiskHeader(JamArea& a)
{
    a.diskCounter = BaseGet(a, kBhModCounter);
    a.diskActive = BaseGet(a, kBhActive);
}

void SetCommonFields(MbArea* area)
{
    JamArea& a = StateOf(area);
    uint32_t records = RecordCount(a);
    area->highest = records;
    area->count = a.indexLoaded ? uint32_t(a.index.size()) : std::min(BaseGet(a, kBhActive), records);
}

// An index record that may lead to a message: not removed, and its header inside .jhr past the
// base header.
bool PointsAtHeader(uint32_t off, uint64_t jhrSize)
{
    return off != kNone && off >= kBaseHeaderSize && uint64_t(off) + kMsgHeaderSize <= jhrSize;
}

// All whole records of .jdx, read at once.
bool ReadIndexFile(JamArea& a, std::vector<unsigned char>& raw)
{
    size_t records = size_t(SizeNow(a, a.jdx) / kIndexRecordSize);
    raw.resize(records * kIndexRecordSize);
    if (!raw.empty() && platform::PreadAt(a.jdx, 0, raw.data(), raw.size()) != ssize_t(raw.size())) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    return true;
}

// The headers an index load looks at are read in windows of this many bytes of .jhr.
constexpr size_t kScanWindow = 256 * 1024;

// Reads every index record and keeps, in .jdx order, those that lead to an active message.
//
// A record that points at a header leads to an active message unless that header is marked
// deleted. Every delete takes its message out of the active count, so when the records that
// point at a header are exactly as many as the base header's active count, none of them leads to
// a deleted one and the headers need not be read: the index is taken as it stands ("trusted").
// Otherwise (a writer died before it wrote the base header, or a deleted message's record was
// left pointing at its header) the deleted bit of every header is read ("verified"): the headers
// are visited in the order of their offsets, which is .jdx order for almost every base, through a
// window that moves forward through .jhr and reads each part of it once. A trusted index that
// leads to a deleted header after all (a count left wrong by as much as a deleted header was
// left pointed at) is verified when that header is met (VerifyIndex).
bool LoadIndex(MbArea* area, bool verify = false)
{
    JamArea& a = StateOf(area);
    if (a.indexLoaded && (a.indexVerified || !verify))
        return true;
    std::vector<unsigned char> raw;
    if (!ReadIndexFile(a, raw))
        return false;
    const uint64_t jhrSize = SizeNow(a, a.jhr);
    const size_t records = raw.size() / kIndexRecordSize;
    std::vector<IndexEntry> candidates;
    // The active count on disk may be garbage; only the file bounds the reservation.
    candidates.reserve(std::min<size_t>(BaseGet(a, kBhActive), records));
    for (size_t k = 0; k < records; ++k) {
        uint32_t crc = Get32LE(raw.data() + k * 8);
        uint32_t off = Get32LE(raw.data() + k * 8 + 4);
        if (PointsAtHeader(off, jhrSize))
            candidates.push_back(IndexEntry{uint32_t(k), off, crc});
    }
    if (!verify && candidates.size() == BaseGet(a, kBhActive)) {
        a.index = std::move(candidates);
        a.indexLoaded = true;
        a.indexVerified = false;
        SetCommonFields(area);
        return true;
    }
    std::vector<uint32_t> order(candidates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    auto byOffset = [&](uint32_t x, uint32_t y) { return candidates[x].hdrOffset < candidates[y].hdrOffset; };
    if (!std::is_sorted(order.begin(), order.end(), byOffset))
        std::stable_sort(order.begin(), order.end(), byOffset);

    std::vector<unsigned char> live(candidates.size(), 0);
    std::vector<unsigned char> window(std::min<uint64_t>(kScanWindow, jhrSize));
    uint64_t winStart = 0;
    uint64_t winEnd = 0;
    for (uint32_t i : order) {
        const uint64_t off = candidates[i].hdrOffset;
        if (off < winStart || off + kMsgHeaderSize > winEnd) {
            size_t want = size_t(std::min<uint64_t>(window.size(), jhrSize - off));
            ssize_t got = platform::PreadAt(a.jhr, off, window.data(), want);
            winStart = off;
            winEnd = off + uint64_t(got < 0 ? 0 : got);
            if (off + kMsgHeaderSize > winEnd)
                continue;  // the header cannot be read whole
        }
        live[i] = !(Get32LE(window.data() + (off - winStart) + 52) & kJamDeleted);
    }
    std::vector<IndexEntry> entries;
    entries.reserve(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        if (live[i])
            entries.push_back(candidates[i]);
    a.index = std::move(entries);
    a.indexLoaded = true;
    a.indexVerified = true;
    if (BaseGet(a, kBhActive) != a.index.size())
        BaseSet(a, kBhActive, uint32_t(a.index.size()));
    SetCommonFields(area);
    return true;
}

// A trusted index led to a deleted header: reads every header's deleted bit. True when the index
// was trusted and is verified now, so the caller looks its message up again; false when it was
// verified already (the message was deleted since, by this handle or another) or the load failed.
bool VerifyIndex(MbArea* area)
{
    JamArea& a = StateOf(area);
    if (!a.indexLoaded || a.indexVerified)
        return false;
    return LoadIndex(area, true);
}

// Under the lock: takes the base header from disk again when another writer changed it.
bool RefreshFromDisk(MbArea* area)
{
    JamArea& a = StateOf(area);
    unsigned char disk[kBaseHeaderSize];
    if (!ReadBaseHeaderFrom(a.jhr, disk))
        return false;
    uint32_t counter = Get32LE(disk + kBhModCounter);
    uint32_t active = Get32LE(disk + kBhActive);
    if (counter != a.diskCounter || active != a.diskActive) {
        std::memcpy(a.header, disk, sizeof disk);
        NoteDiskHeader(a);
        a.index.clear();
        a.indexLoaded = false;
        DropWindows(a);
    }
    // Our own high-water mark and the fields we keep in memory win; the rest follows the disk.
    SetCommonFields(area);
    return true;
}

// --- Write transactions --------------------------------------------------------------------------

// One operation's writes: the first failure stops it and puts the three files back as they were.
class WriteTxn {
public:
    explicit WriteTxn(JamArea& a) : m_a(a)
    {
        DropWindows(a);
        ++g_jamWrites;
        m_jhrEnd = SizeNow(a, a.jhr);
        m_jdtEnd = SizeNow(a, a.jdt);
        m_jdxEnd = SizeNow(a, a.jdx);
    }

    uint64_t JhrEnd() const { return m_jhrEnd; }
    uint64_t JdtEnd() const { return m_jdtEnd; }
    uint64_t JdxEnd() const { return m_jdxEnd; }
    bool Ok() const { return m_ok; }

    /// Writes bytes; saves what they replace first, so Rollback can put it back.
    bool Write(int fd, uint64_t offset, const void* data, size_t n)
    {
        if (!m_ok)
            return false;
        DropWindows(m_a);
        Undo undo{fd, offset, std::string()};
        uint64_t end = fd == m_a.jhr ? m_jhrEnd : fd == m_a.jdt ? m_jdtEnd : m_jdxEnd;
        if (offset < end) {
            size_t keep = size_t(std::min<uint64_t>(n, end - offset));
            undo.bytes.resize(keep);
            if (platform::PreadAt(fd, offset, undo.bytes.data(), keep) != ssize_t(keep)) {
                MB_FAIL(MB_EWRITE);
                return Fail();
            }
        }
        m_undo.push_back(std::move(undo));
        if (!platform::WriteAt(fd, offset, data, n)) {
            MB_FAIL(MB_EWRITE);
            return Fail();
        }
        return true;
    }

    void Rollback()
    {
        DropWindows(m_a);
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
            if (!it->bytes.empty())
                platform::WriteAt(it->fd, it->offset, it->bytes.data(), it->bytes.size());
        m_undo.clear();
        if (m_a.jhr >= 0)
            platform::TruncateFile(m_a.jhr, m_jhrEnd);
        if (m_a.jdt >= 0)
            platform::TruncateFile(m_a.jdt, m_jdtEnd);
        if (m_a.jdx >= 0)
            platform::TruncateFile(m_a.jdx, m_jdxEnd);
        // The files are back at their noted sizes, so those are the sizes seen.
        SeenSize(m_a, m_a.jhr) = m_jhrEnd;
        SeenSize(m_a, m_a.jdt) = m_jdtEnd;
        SeenSize(m_a, m_a.jdx) = m_jdxEnd;
    }

private:
    struct Undo {
        int fd;
        uint64_t offset;
        std::string bytes;
    };

    bool Fail()
    {
        m_ok = false;
        uint16_t code = MbLastError;
        Rollback();
        MbLastError = code;
        return false;
    }

    JamArea& m_a;
    uint64_t m_jhrEnd = 0;
    uint64_t m_jdtEnd = 0;
    uint64_t m_jdxEnd = 0;
    std::vector<Undo> m_undo;
    bool m_ok = true;
};

// Holds byte 0 of .jhr for one operation unless the caller already holds it (LockBase).
class LockGuard {
public:
    LockGuard(MbArea* area, bool blocking) : m_area(area)
    {
        if (area->locked) {
            m_held = true;
            return;
        }
        m_held = platform::LockByte0(StateOf(area).jhr, blocking);
        m_taken = m_held;
        if (!m_held)
            MB_FAIL(MB_ELOCKED);
    }
    ~LockGuard()
    {
        if (m_taken)
            platform::UnlockByte0(StateOf(m_area).jhr);
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    bool Held() const { return m_held; }

private:
    MbArea* m_area;
    bool m_held = false;
    bool m_taken = false;
};

bool WriteBaseHeader(WriteTxn& txn, JamArea& a)
{
    return txn.Write(a.jhr, 0, a.header, kBaseHeaderSize);
}

// --- Subfields, control string and trailer --------------------------------------------------------


std::string_view CutAt(std::string_view s, char c)
{
    size_t p = s.find(c);
    return p == std::string_view::npos ? s : s.substr(0, p);
}

// A keyword of the control string or the trailer, kept in 16 bytes so that it is copied as one
// block (the bytes past `size` are overwritten by what follows it).
struct Keyword {
    char text[16] = {};
    uint8_t size = 0;

    constexpr Keyword() = default;
    constexpr Keyword(std::string_view s) : size(uint8_t(s.size()))
    {
        for (size_t i = 0; i < s.size() && i < sizeof text; ++i)
            text[i] = s[i];
    }
    std::string_view View() const { return {text, size}; }
};

// Pieces of the control string and the trailer are keywords or subfield data.
std::string_view Text(std::string_view s) { return s; }
std::string_view Text(const Keyword& k) { return k.View(); }

constexpr Keyword kLineEnd("\r");

// How a message read shows a subfield: its role, and the keyword put before its data in the
// control string or the trailer. A subfield notes the index of its shape in kShapes: one byte
// written while the subfields are walked.
struct SubfieldShape {
    SubfieldRole role;
    Keyword keyword;
};

enum : uint8_t {
    kShapeOther,
    kShapeMsgid,
    kShapeReply,
    kShapePid,
    kShapeFlags,
    kShapeTzutc,
    kShapeKludge,         // whole in its data
    kShapeVia,
    kShapePath,
    kShapeSeenBy,
    kShapeTrailerKludge,  // a Via or Recd kludge, shown after the text
};

constexpr SubfieldShape kShapes[] = {
    {SubfieldRole::Other, Keyword()},
    {SubfieldRole::Control, Keyword("\x01MSGID: ")},
    {SubfieldRole::Control, Keyword("\x01REPLY: ")},
    {SubfieldRole::Control, Keyword("\x01PID: ")},
    {SubfieldRole::Control, Keyword("\x01" "FLAGS ")},
    {SubfieldRole::Control, Keyword("\x01TZUTC: ")},
    {SubfieldRole::Control, Keyword("\x01")},
    {SubfieldRole::Trailer, Keyword("\x01Via ")},
    {SubfieldRole::Trailer, Keyword("\x01PATH: ")},
    {SubfieldRole::Trailer, Keyword("SEEN-BY: ")},
    {SubfieldRole::Trailer, Keyword("\x01")},
};

// The shape of each subfield id below 2047; that slot and every id above it have none. Looked up
// rather than switched on: the ids of a header change from one subfield to the next, and a jump
// through a table of cases (or a chain of branches) would go wrong about every other time.
constexpr size_t kShapeIds = 2048;
constexpr auto kShapeById = [] {
    std::array<uint8_t, kShapeIds> t{};  // kShapeOther
    t[kSfMsgid] = kShapeMsgid;
    t[kSfReply] = kShapeReply;
    t[kSfPid] = kShapePid;
    t[kSfVia] = kShapeVia;
    t[kSfKludge] = kShapeKludge;
    t[kSfSeenBy] = kShapeSeenBy;
    t[kSfPath] = kShapePath;
    t[kSfFlags] = kShapeFlags;
    t[kSfTzutc] = kShapeTzutc;
    return t;
}();

// What a subfield of each shape adds to the length of the control string or of the trailer:
// its keyword and data where the mask of its role is all ones, nothing where it is zero.
struct ShownLength {
    uint64_t keyword;
    uint64_t controlMask;
    uint64_t trailerMask;
};

constexpr auto kShownLength = [] {
    std::array<ShownLength, std::size(kShapes)> t{};
    for (size_t i = 0; i < t.size(); ++i) {
        t[i].keyword = kShapes[i].keyword.size;
        t[i].controlMask = kShapes[i].role == SubfieldRole::Control ? ~uint64_t(0) : 0;
        t[i].trailerMask = kShapes[i].role == SubfieldRole::Trailer ? ~uint64_t(0) : 0;
    }
    return t;
}();

uint8_t ShapeOf(uint16_t id, std::string_view data)
{
    const uint8_t shape = kShapeById[std::min<size_t>(id, kShapeIds - 1)];
    if (shape == kShapeKludge && (platform::StartsWithIgnoringAsciiCase(data, "Via") || platform::StartsWithIgnoringAsciiCase(data, "Recd")))
        return kShapeTrailerKludge;
    return shape;
}

SubfieldRole RoleOf(const Subfield& s) { return kShapes[s.shape].role; }
const Keyword& KeywordOf(const Subfield& s) { return kShapes[s.shape].keyword; }

// The control string and the trailer are never built as texts of their own to be read: each is a
// run of pieces (keywords and subfield data) handed one by one to a function, which sums their
// lengths or copies them straight into the caller's buffer.

// Copies the bytes [from, from + n) of a run of pieces to `out`.
class PieceCopier {
public:
    PieceCopier(uint64_t from, uint64_t n, char* out) : m_skip(from), m_left(n), m_out(out) {}
    void operator()(std::string_view piece)
    {
        if (m_skip >= piece.size()) {
            m_skip -= piece.size();
            return;
        }
        const size_t take = size_t(std::min<uint64_t>(piece.size() - m_skip, m_left));
        std::memcpy(m_out, piece.data() + m_skip, take);
        m_skip = 0;
        m_out += take;
        m_left -= take;
    }
    void operator()(const Keyword& k)
    {
        if (m_skip == 0 && m_left >= sizeof k.text) {
            std::memcpy(m_out, k.text, sizeof k.text);
            m_out += k.size;
            m_left -= k.size;
            return;
        }
        (*this)(k.View());
    }

private:
    uint64_t m_skip;
    uint64_t m_left;
    char* m_out;
};

// Copies a whole run of pieces to `out`, which has room for exactly their total length (up to
// `end`): the reader who asks for all of the trailer or control string, as nearly every one does,
// needs none of the range keeping of PieceCopier.
class WholeCopier {
public:
    WholeCopier(char* out, char* end) : m_out(out), m_end(end) {}
    void operator()(std::string_view piece)
    {
        std::memcpy(m_out, piece.data(), piece.size());
        m_out += piece.size();
    }
    void operator()(const Keyword& k)
    {
        if (size_t(m_end - m_out) >= sizeof k.text)
            std::memcpy(m_out, k.text, sizeof k.text);
        else
            std::memcpy(m_out, k.text, k.size);
        m_out += k.size;
    }

private:
    char* m_out;
    char* m_end;
};

// The point number of an address text ("2:5020/1.7" gives "7"); empty without one or for 0.
std::string_view PointOf(std::string_view addr)
{
    const size_t dot = addr.find('.');
    if (dot == std::string_view::npos)
        return {};
    const std::string_view digits = addr.substr(dot + 1);
    return std::atol(std::string(digits).c_str()) != 0 ? digits : std::string_view();
}

// The start of a netmail control string: INTL, FMPT and TOPT made from the address subfields.
template <typename Piece>
void ForEachNetmailPiece(const JamMessage& m, Piece&& piece)
{
    const Subfield* orig = FirstOf(m, kSfOrigAddr);
    const Subfield* dest = FirstOf(m, kSfDestAddr);
    const std::string_view o = orig ? CutAt(orig->data, '@') : std::string_view();
    const std::string_view d = dest ? CutAt(dest->data, '@') : std::string_view();
    if (orig && dest) {
        piece(std::string_view("\x01INTL "));
        piece(CutAt(d, '.'));
        piece(std::string_view(" "));
        piece(CutAt(o, '.'));
    }
    if (const std::string_view pt = orig ? PointOf(o) : std::string_view(); !pt.empty()) {
        piece(std::string_view("\x01" "FMPT "));
        piece(pt);
    }
    if (const std::string_view pt = dest ? PointOf(d) : std::string_view(); !pt.empty()) {
        piece(std::string_view("\x01TOPT "));
        piece(pt);
    }
}

// The control string: in netmail the fields made from the addresses, then the ^A fields of the
// subfields in their order.
template <typename Piece>
void ForEachControlPiece(uint8_t kind, const JamMessage& m, Piece&& piece)
{
    if (kind == 0)
        ForEachNetmailPiece(m, piece);
    for (const auto& s : m.subs) {
        if (RoleOf(s) == SubfieldRole::Control) {
            piece(KeywordOf(s));
            piece(s.data);
        }
    }
}

// The trailer: a line for each of its subfields, in their order, ended by CR.
template <typename Piece>
void ForEachTrailerPiece(const JamMessage& m, Piece&& piece)
{
    for (const auto& s : m.subs) {
        if (RoleOf(s) == SubfieldRole::Trailer) {
            piece(KeywordOf(s));
            piece(s.data);
            piece(kLineEnd);
        }
    }
}

// Walks the subfields of a header from `size` bytes read after it; a list that breaks off ends at
// the last whole subfield. The header's subfield length becomes the number of bytes walked. The
// bytes are copied unless they lie in `window`, which the message then keeps. Each subfield gets
// its shape, the first of each header field is noted, and the lengths of the control string and
// the trailer are summed on the way.
void ParseSubfields(const unsigned char* bytes, size_t size, JamMessage& m, const WindowBuffer* window = nullptr)
{
    if (window)
        m.subWindow = *window;
    else
        m.subWindow.reset();
    if (!m.subWindow) {
        m.subRaw.assign(reinterpret_cast<const char*>(bytes), size);
        bytes = reinterpret_cast<const unsigned char*>(m.subRaw.data());
    }
    const unsigned char* p = bytes;
    m.subs.clear();
    std::fill(std::begin(m.firstOf), std::end(m.firstOf), kNoSubfield);
    m.netmailPartAdded = false;
    // Summed in locals: stores into the subfield list could otherwise alias the message's fields
    // and keep them in memory through the loop.
    uint64_t ctrlLen = 0;
    uint64_t trailerLen = 0;
    const uint32_t declared = m.hdr.subfieldLen;
    size_t pos = 0;
    while (size - pos >= 8) {
        uint16_t id = Get16LE(p + pos);
        uint16_t high = Get16LE(p + pos + 2);
        uint32_t len = Get32LE(p + pos + 4);
        if ((len & 0x80000000u) || len > size - pos - 8 || len >= declared)
            break;
        const size_t index = m.subs.size();
        // Filled in place, field by field: a whole Subfield built first and copied in stalls
        // on the copy, many times a message.
        Subfield& sf = m.subs.emplace_back();
        sf.id = id;
        sf.high = high;
        sf.data = std::string_view(reinterpret_cast<const char*>(p) + pos + 8, len);
        sf.shape = ShapeOf(id, sf.data);
        // Noted and summed without a branch on the id, which changes from one subfield to the
        // next: a branch on it would go wrong about every other time. Ids past the header
        // fields share the spare last slot of firstOf.
        uint16_t& first = m.firstOf[std::min<size_t>(id, kFirstOfIds)];
        const bool isFirst = (first == kNoSubfield) & (index < kNoSubfield);
        first = isFirst ? uint16_t(index) : first;
        const ShownLength& shown = kShownLength[sf.shape];
        ctrlLen += (shown.keyword + len) & shown.controlMask;
        trailerLen += (shown.keyword + len + kLineEnd.size) & shown.trailerMask;
        pos += 8 + len;
    }
    m.ctrlLen = ctrlLen;
    m.trailerLen = trailerLen;
    m.hdr.subfieldLen = uint32_t(pos);
}

// A netmail control string begins with fields made from the addresses, added to its length
// the first time the length is needed.
void EnsureParts(const MbArea* area, JamMessage& m)
{
    if (area->kind != 0 || m.netmailPartAdded)
        return;
    ForEachNetmailPiece(m, [&m](auto piece) { m.ctrlLen += Text(piece).size(); });
    m.netmailPartAdded = true;
}

// The control string and the trailer as texts, for a rewrite that turns them back into
// subfields; kept in the message, whose new subfields view them.
const std::string& ControlText(const MbArea* area, JamMessage& m)
{
    m.ctrl.clear();
    ForEachControlPiece(area->kind, m, [&m](const auto& piece) { m.ctrl.append(Text(piece)); });
    return m.ctrl;
}

const std::string& TrailerText(JamMessage& m)
{
    m.trailer.clear();
    ForEachTrailerPiece(m, [&m](const auto& piece) { m.trailer.append(Text(piece)); });
    return m.trailer;
}

// One kludge field (without its ^A) as a subfield; INTL, FMPT and TOPT are rebuilt from the
// address subfields, so they are dropped.
void AddFieldSubfield(std::string_view field, std::vector<Subfield>& out)
{
    while (!field.empty() && field.back() == '\r')
        field.remove_suffix(1);
    if (field.empty())
        return;
    if (field.starts_with("INTL ") || field.starts_with("FMPT ") || field.starts_with("TOPT "))
        return;
    struct Keyword {
        std::string_view prefix;
        uint16_t id;
    };
    static constexpr Keyword kKeywords[] = {
        {"SEEN-BY: ", kSfSeenBy}, {"PATH: ", kSfPath}, {"MSGID: ", kSfMsgid}, {"REPLY: ", kSfReply},
        {"PID: ", kSfPid},        {"Via ", kSfVia},    {"FLAGS ", kSfFlags},  {"TZUTC: ", kSfTzutc},
    };
    for (const auto& k : kKeywords) {
        if (field.starts_with(k.prefix)) {
            out.push_back(Subfield{k.id, 0, field.substr(k.prefix.size())});
            return;
        }
    }
    out.push_back(Subfield{kSfKludge, 0, field});
}

void ControlToSubfields(std::string_view ctrl, std::vector<Subfield>& out)
{
    size_t pos = 0;
    while (pos <= ctrl.size()) {
        size_t next = ctrl.find('\x01', pos);
        size_t len = next == std::string_view::npos ? std::string_view::npos : next - pos;
        std::string_view field = ctrl.substr(pos, len);
        AddFieldSubfield(field, out);
        if (next == std::string_view::npos)
            break;
        pos = next + 1;
    }
}

bool IsSeenByLine(std::string_view line) { return line.starts_with("SEEN-BY: ") && line.size() > 9; }

// Splits a text: ^A lines become subfields, and so do the SEEN-BY lines of the block of SEEN-BY
// and ^A lines that ends the text (a tossed message's control lines); a SEEN-BY line above that
// block is text, as is every other line, each ended by CR.
void SplitText(std::string_view text, std::string& stored, std::vector<Subfield>& subs)
{
    size_t blockStart = text.size();
    for (size_t end = text.size(); end > 0;) {
        size_t lineEnd = end;
        if (text[lineEnd - 1] == '\r')
            --lineEnd;
        const size_t cr = lineEnd == 0 ? std::string_view::npos : text.rfind('\r', lineEnd - 1);
        const size_t lineStart = cr == std::string_view::npos ? 0 : cr + 1;
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        if (!(IsSeenByLine(line) || (!line.empty() && line[0] == '\x01')))
            break;
        blockStart = lineStart;
        end = lineStart;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t cr = text.find('\r', pos);
        size_t end = cr == std::string_view::npos ? text.size() : cr;
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line[0] == '\x01') {
            AddFieldSubfield(line.substr(1), subs);
        } else if (pos >= blockStart && IsSeenByLine(line)) {
            subs.push_back(Subfield{kSfSeenBy, 0, line.substr(9)});
        } else {
            stored += line;
            stored += '\r';
        }
        pos = end + 1;
    }
}

std::string AddressText(const TFidoAddr& a)
{
    char buf[40];
    if (a.point)
        std::snprintf(buf, sizeof buf, "%d:%d/%d.%d", a.zone, a.net, a.node, a.point);
    else
        std::snprintf(buf, sizeof buf, "%d:%d/%d", a.zone, a.net, a.node);
    return buf;
}

TFidoAddr ParseSubfieldAddress(std::string_view data)
{
    // An address is a few dozen characters; a longer subfield is cut, which only its domain loses.
    char text[64];
    data = CutAt(data, '@').substr(0, sizeof text - 1);
    std::memcpy(text, data.data(), data.size());
    text[data.size()] = '\0';
    TFidoAddr addr;
    ParseAddress(text, addr);
    return addr;
}

void FillMbHeader(const JamMessage& m, MbHeader& out)
{
    out = MbHeader{};
    out.attributes = JamToMbAttributes(m.hdr.attribute);
    if (const Subfield* s = FirstOf(m, kSfSender))
        CopyField(out.fromName, sizeof out.fromName, s->data);
    if (const Subfield* s = FirstOf(m, kSfReceiver))
        CopyField(out.toName, sizeof out.toName, s->data);
    if (const Subfield* s = FirstOf(m, kSfSubject))
        CopyField(out.subject, sizeof out.subject, s->data);
    if (const Subfield* s = FirstOf(m, kSfOrigAddr))
        out.origAddr = ParseSubfieldAddress(s->data);
    if (const Subfield* s = FirstOf(m, kSfDestAddr))
        out.destAddr = ParseSubfieldAddress(s->data);
    out.written = StampFromSeconds(m.hdr.dateWritten);
    DosStampToField(out.written, out.asciiDate);
    out.arrived = StampFromSeconds(m.hdr.dateProcessed);
    out.replyTo = m.hdr.replyTo;
    out.replies[0] = m.hdr.reply1st;
    out.replies[1] = 0;
    out.replies[6] = m.hdr.cost;
    out.replies[7] = m.hdr.timesRead;
    out.replies[8] = m.hdr.replyNext;
}

// --- Messages --------------------------------------------------------------------------------------

// Before a message is opened for reading: the windows hold what the files held when the
// modification counter was `windowCounter`; another writer that changed the base since has
// changed the counter, and then they are dropped.
void CheckWindows(JamArea& a)
{
    if (!a.windowCheck.Due(g_jamWrites))
        return;
    unsigned char raw[4];
    if (platform::PreadAt(a.jhr, kBhModCounter, raw, sizeof raw) != ssize_t(sizeof raw)) {
        DropWindows(a);
        return;
    }
    const uint32_t counter = Get32LE(raw);
    a.hdrWindow.CheckVersion(counter);
    a.textWindow.CheckVersion(counter);
    a.windowCheck.Looked(g_jamWrites);
}

// A header and its subfields are read together in one read. Its size is guessed from where the
// next header in the index begins (a base written in order keeps them back to back), else this
// many bytes; a guess that falls short costs a second read for the rest.
constexpr size_t kHeaderReadAhead = 1024;
constexpr uint32_t kMaxReadGuess = 64 * 1024;

size_t HeaderReadSize(uint32_t offset, uint32_t nextOffset)
{
    if (nextOffset > offset && nextOffset - offset >= kMsgHeaderSize && nextOffset - offset <= kMaxReadGuess)
        return nextOffset - offset;
    return kHeaderReadAhead;
}

// Reads the message header at `offset` into `m` and, when `withSubfields`, its subfields; `guess`
// is how many bytes to read at first.
bool ReadMessageAt(JamArea& a, uint32_t offset, JamMessage& m, bool withSubfields, size_t guess,
                   bool& signatureOk, bool useWindow = false)
{
    if (offset < kBaseHeaderSize) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    const size_t want = withSubfields ? std::max<size_t>(guess, kMsgHeaderSize) : kMsgHeaderSize;
    ssize_t got = 0;
    const unsigned char* bytes = useWindow ? a.hdrWindow.Bytes(a.jhr, offset, want, got) : nullptr;
    if (bytes && (got < ssize_t(want) || !HasJamSignature(bytes))) {
        // Short or not a header: the window may be behind the file; the file has the last word.
        DropWindows(a);
        bytes = nullptr;
    }
    const bool fromWindow = bytes != nullptr;
    if (!bytes) {
        std::vector<unsigned char>& buf = a.scratch;
        if (buf.size() < want)
            buf.resize(want);
        got = platform::PreadAt(a.jhr, offset, buf.data(), want);
        if (useWindow)
            a.hdrWindow.NoteRead(offset, got);
        bytes = buf.data();
    }
    if (got < ssize_t(kMsgHeaderSize)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    signatureOk = HasJamSignature(bytes);
    ParseMsgHeader(bytes, m.hdr);
    if (!withSubfields)
        return true;
    const size_t have = size_t(got) - kMsgHeaderSize;
    if (m.hdr.subfieldLen <= have || size_t(got) < want) {
        // All of them are here, or the file ends before they do.
        ParseSubfields(bytes + kMsgHeaderSize, std::min<size_t>(m.hdr.subfieldLen, have), m,
                       fromWindow ? &a.hdrWindow.Buffer() : nullptr);
        return true;
    }
    // The rest is read as far as the file reaches, never as far as the length alone claims.
    const uint64_t start = uint64_t(offset) + kMsgHeaderSize;
    const uint64_t end = start + m.hdr.subfieldLen;
    const uint64_t size = FileReaches(a, a.jhr, end) ? end : SeenSize(a, a.jhr);
    size_t total = size_t(std::max<uint64_t>(std::min(end, size), start + have) - start);
    std::vector<unsigned char> all(total);
    std::memcpy(all.data(), bytes + kMsgHeaderSize, have);
    if (total > have) {
        ssize_t more = platform::PreadAt(a.jhr, start + have, all.data() + have, total - have);
        total = have + size_t(more < 0 ? 0 : more);
    }
    ParseSubfields(all.data(), total, m);
    return true;
}

bool ReadMsgHeaderAt(JamArea& a, uint32_t offset, MsgHeader& h, bool& signatureOk)
{
    unsigned char raw[kMsgHeaderSize];
    if (offset < kBaseHeaderSize || platform::PreadAt(a.jhr, offset, raw, sizeof raw) != ssize_t(sizeof raw)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    signatureOk = HasJamSignature(raw);
    ParseMsgHeader(raw, h);
    return true;
}

// The stored text's range must lie inside .jdt; a header-only base has no text file at all.
bool StoredTextReadable(JamArea& a, const MsgHeader& h)
{
    if (h.textLen == 0)
        return true;
    if (a.jdt < 0 || !FileReaches(a, a.jdt, uint64_t(h.textOffset) + h.textLen)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    return true;
}

bool ReadStoredText(JamArea& a, const MsgHeader& h, uint32_t from, uint32_t n, char* out)
{
    if (n == 0)
        return true;
    if (!StoredTextReadable(a, h))
        return false;
    // Texts below the size seen are only ever appended to while the counter stands, so a
    // window result is as good as the file's; a short one is read again from the file.
    const uint64_t at = uint64_t(h.textOffset) + from;
    bool fromWindow = false;
    ssize_t got = a.textWindow.Read(a.jdt, at, out, n, fromWindow);
    if (fromWindow && got != ssize_t(n)) {
        DropWindows(a);
        got = platform::PreadAt(a.jdt, at, out, n);
    }
    if (got != ssize_t(n)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    return true;
}

// The index record of `m` must still point at the header we opened: another writer may have
// packed or renumbered the base since.
bool IndexRecordStillOurs(JamArea& a, const JamMessage& m)
{
    unsigned char rec[kIndexRecordSize];
    if (platform::PreadAt(a.jdx, uint64_t(m.record) * kIndexRecordSize, rec, sizeof rec) != ssize_t(sizeof rec)
        || Get32LE(rec + 4) != m.hdrOffset) {
        MB_FAIL(MB_ENOTFOUND);
        return false;
    }
    return true;
}

void FreeArea(MbArea* area)
{
    JamArea* a = static_cast<JamArea*>(area->state);
    if (a) {
        a->hdrWindow.Stop();  // no helper reads the files once they are closed
        a->textWindow.Stop();
        platform::CloseFile(a->jhr);
        platform::CloseFile(a->jdt);
        platform::CloseFile(a->jdx);
        delete a;
    }
    area->signature = 0;
    area->state = nullptr;
    delete area;
}

// --- The slots -------------------------------------------------------------------------------------
//
// The slots are called only through the layer's wrappers (MsgBase.cpp), which check every handle
// against the registry of live handles first: a handle that reaches a slot is live.

int16_t JamCloseArea(MbArea* area)
{
    JamArea& a = StateOf(area);
    if (a.openMessages > 0) {
        MB_FAIL(MB_EOPENMSGS);
        return -1;
    }
    // A base that was only read is left as it is: no lock, no write, the same counter, so
    // readers that cache by the counter keep their copies and read-only media close cleanly.
    // Left to write are a changed high-water mark and an active count the index put right.
    if (!area->readOnly && (a.highWaterChanged || BaseGet(a, kBhActive) != a.diskActive)) {
        LockGuard lock(area, true);
        if (!lock.Held())
            return -1;
        unsigned char disk[kBaseHeaderSize];
        if (!ReadBaseHeaderFrom(a.jhr, disk))
            return -1;
        if (Get32LE(disk + kBhModCounter) != a.diskCounter || Get32LE(disk + kBhActive) != a.diskActive)
            std::memcpy(a.header, disk, sizeof disk);
        BaseSet(a, kBhHighWater, area->highWater);
        BaseSet(a, kBhModCounter, BaseGet(a, kBhModCounter) + 1);
        WriteTxn txn(a);
        if (!WriteBaseHeader(txn, a))
            return -1;
    }
    if (area->locked) {
        platform::UnlockByte0(a.jhr);
        area->locked = 0;
    }
    MbUnregisterArea(area);
    FreeArea(area);
    MbOk();
    return 0;
}

MbMessage* JamOpenMessage(MbArea* area, uint16_t mode, uint32_t number)
{
    if (mode > kMsgReadWrite) {
        MB_FAIL(MB_EBADARG);
        return nullptr;
    }
    JamArea& a = StateOf(area);
    std::unique_ptr<JamMessage> m = a.spare ? std::move(a.spare) : std::make_unique<JamMessage>();
    m->Reset(mode);
    if (!(mode == kMsgCreate && number == 0)) {
        if (!LoadIndex(area))
            return nullptr;
        uint32_t n = number;
        if (number == kMbCurrent)
            n = area->current;
        else if (number == kMbPrevious)
            n = area->current - 1;
        else if (number == kMbNext)
            n = area->current + 1;
        // Mode 0 with a number replaces the message and needs no subfields.
        const bool reading = mode != kMsgCreate;
        if (reading)
            CheckWindows(a);
        for (bool retried = false;; retried = true) {
            if (n < 1 || n > area->count || n > a.index.size()) {
                MB_FAIL(MB_ENOTFOUND);
                return nullptr;
            }
            const IndexEntry& e = a.index[n - 1];
            const uint32_t next = n < a.index.size() ? a.index[n].hdrOffset : 0;
            bool signatureOk = false;
            if (!ReadMessageAt(a, e.hdrOffset, *m, reading, HeaderReadSize(e.hdrOffset, next), signatureOk,
                               reading))
                return nullptr;
            if (!signatureOk) {
                MB_FAIL(MB_ENOTFOUND);
                return nullptr;
            }
            if (!(m->hdr.attribute & kJamDeleted) || retried || !VerifyIndex(area))
                break;
        }
        const IndexEntry& e = a.index[n - 1];
        m->exists = true;
        m->position = n;
        m->record = e.record;
        m->hdrOffset = e.hdrOffset;
        m->rcvCrc = e.rcvCrc;
        area->current = n;
    }
    MbMessage* msg = a.spareHandle ? a.spareHandle.release() : new MbMessage;
    msg->area = area;
    msg->signature = kMbMessageSignature;
    msg->state = m.release();
    MbRegisterMessage(msg);
    ++a.openMessages;
    MbOk();
    return msg;
}

int16_t JamCloseMessage(MbMessage* msg)
{
    JamArea& a = StateOf(msg->area);
    if (a.openMessages > 0)
        --a.openMessages;
    std::unique_ptr<JamMessage> state(&StateOf(msg));
    state->subWindow.reset();  // the window may move on in place
    if (!a.spare)
        a.spare = std::move(state);
    msg->signature = 0;
    msg->state = nullptr;
    MbUnregisterMessage(msg);
    if (!a.spareHandle)
        a.spareHandle.reset(msg);
    else
        delete msg;
    MbOk();
    return 0;
}

uint32_t JamReadMessage(MbMessage* msg, MbHeader* header, uint32_t offset, uint32_t textBytes, char* text,
                        uint32_t ctrlBytes, char* ctrl)
{
    JamArea& a = StateOf(msg->area);
    JamMessage& m = StateOf(msg);
    if (header)
        FillMbHeader(m, *header);
    if ((text && textBytes) || (ctrl && ctrlBytes))
        EnsureParts(msg->area, m);
    uint32_t copied = 0;
    bool textMissing = false;
    if (text && textBytes) {
        uint64_t stored = m.exists ? m.hdr.textLen : 0;
        // A stored text the text file cannot give is left out; the trailer still reads.
        if (stored && !StoredTextReadable(a, m.hdr)) {
            stored = 0;
            textMissing = true;
        }
        uint64_t total = stored + m.trailerLen;
        uint64_t from = std::min<uint64_t>(offset, total);
        uint64_t n = std::min<uint64_t>(textBytes, total - from);
        if (from < stored) {
            uint32_t part = uint32_t(std::min<uint64_t>(n, stored - from));
            if (!ReadStoredText(a, m.hdr, uint32_t(from), part, text))
                return kNone;
        }
        const uint64_t tail = std::max(from, stored);
        if (tail < from + n) {
            char* out = text + (tail - from);
            const uint64_t count = from + n - tail;
            if (tail == stored && count == m.trailerLen)
                ForEachTrailerPiece(m, WholeCopier(out, out + count));
            else
                ForEachTrailerPiece(m, PieceCopier(tail - stored, count, out));
        }
        copied = uint32_t(n);
        text[copied] = '\0';
        m.textPos = uint32_t(from + n);
    }
    if (ctrl && ctrlBytes) {
        const size_t n = size_t(std::min<uint64_t>(ctrlBytes, m.ctrlLen));
        if (n == m.ctrlLen)
            ForEachControlPiece(msg->area->kind, m, WholeCopier(ctrl, ctrl + n));
        else
            ForEachControlPiece(msg->area->kind, m, PieceCopier(0, n, ctrl));
        ctrl[n] = '\0';
    }
    if (textMissing) {
        MB_FAIL(MB_ENOTEXT);
        return copied;
    }
    MbOk();
    return copied;
}

// What a write produces: the header, its subfields and the text to store.
struct NewMessage {
    MsgHeader hdr;
    std::vector<Subfield> subs;
    std::deque<std::string> owned;  // data of the subfields made here rather than taken from a text
    std::string text;
    bool newText = false;
    uint32_t rcvCrc = 0;
};

// Keeps an old subfield's bytes when the header field read from it is what the caller gives
// back, so that rewriting a header (marking a message read) does not cut long names or
// reformat addresses that another program wrote.
void AddOrKeep(NewMessage& out, const JamMessage* old, uint16_t id, std::string fresh,
               bool (*same)(std::string_view oldData, std::string_view fresh))
{
    if (old) {
        if (const Subfield* s = FirstOf(*old, id); s && same(s->data, fresh)) {
            out.subs.push_back(*s);
            return;
        }
    }
    out.subs.push_back(Subfield{id, 0, out.owned.emplace_back(std::move(fresh))});
}

bool BuildNewMessage(MbArea* area, JamMessage& m, bool rewrite, const MbHeader& src, const char* text,
                     uint32_t textLen, bool append, uint32_t ctrlLen, const char* ctrl, NewMessage& out)
{
    JamArea& a = StateOf(area);
    const JamMessage* old = rewrite ? &m : nullptr;
    const uint8_t kind = area->kind;

    auto sameName = +[](std::string_view o, std::string_view f) { return o.substr(0, 35) == f; };
    auto sameSubject = +[](std::string_view o, std::string_view f) { return o.substr(0, 71) == f; };
    auto sameAddr = +[](std::string_view o, std::string_view f) {
        return ParseSubfieldAddress(o) == ParseSubfieldAddress(f);
    };
    auto field = [](const char* p, size_t size) { return std::string(p, strnlen(p, size)); };
    AddOrKeep(out, old, kSfSender, field(src.fromName, sizeof src.fromName), sameName);
    AddOrKeep(out, old, kSfReceiver, field(src.toName, sizeof src.toName), sameName);
    AddOrKeep(out, old, kSfSubject, field(src.subject, sizeof src.subject), sameSubject);
    if (kind == 0) {
        AddOrKeep(out, old, kSfOrigAddr, AddressText(src.origAddr), sameAddr);
        AddOrKeep(out, old, kSfDestAddr, AddressText(src.destAddr), sameAddr);
    } else if (kind == 1 && !rewrite && !(src.origAddr == TFidoAddr{})) {
        // Echomail carries its origin address as tossers write it, so that readers and gateways
        // know the sender's system; a rewrite keeps whatever the message had (invariant 7).
        out.subs.push_back(Subfield{kSfOrigAddr, 0, out.owned.emplace_back(AddressText(src.origAddr))});
    }

    if (m.mode == kMsgCreate) {
        if (ctrl && ctrlLen)
            ControlToSubfields(std::string_view(ctrl, strnlen(ctrl, ctrlLen)), out.subs);
    } else {
        ControlToSubfields(ControlText(area, m), out.subs);
    }

    out.newText = m.mode == kMsgCreate || (text && textLen);
    std::string_view given = text ? std::string_view(text, strnlen(text, textLen)) : std::string_view();
    if (out.newText) {
        if (append && m.exists) {
            // The text so far stays in front, and so does what followed it.
            if (m.hdr.textLen) {
                if (!StoredTextReadable(a, m.hdr))
                    return false;
                out.text.resize(m.hdr.textLen);
                if (!ReadStoredText(a, m.hdr, 0, m.hdr.textLen, out.text.data()))
                    return false;
            }
            std::string ignored;
            SplitText(TrailerText(m), ignored, out.subs);
        }
        SplitText(given, out.text, out.subs);
    } else if (m.exists) {
        std::string ignored;
        SplitText(TrailerText(m), ignored, out.subs);
    }

    if (rewrite) {
        // Subfields this conversion does not produce belong to whoever wrote them: keep them.
        for (const auto& s : m.subs) {
            bool produced = s.id == kSfSender || s.id == kSfReceiver || s.id == kSfSubject || s.id == kSfMsgid
                || s.id == kSfReply || s.id == kSfPid || s.id == kSfVia
                || (s.id >= kSfKludge && s.id <= kSfTzutc)
                || ((s.id == kSfOrigAddr || s.id == kSfDestAddr) && kind == 0);
            if (!produced)
                out.subs.push_back(s);
        }
    }

    MsgHeader& h = out.hdr;
    uint32_t type = kind == 1 ? kJamTypeEcho : kind == 0 ? kJamTypeNet : 0;
    h.attribute = MbToJamAttributes(src.attributes);
    bool arrivedZero = src.arrived.date == 0 && src.arrived.time == 0;
    h.dateProcessed = arrivedZero ? SecondsNow() : SecondsFromStamp(src.arrived);
    h.dateWritten = SecondsFromStamp(src.written);
    h.passwordCrc = kNone;
    h.replyTo = src.replyTo;
    h.reply1st = src.replies[0];
    h.replyNext = src.replies[8];
    h.timesRead = src.replies[7];
    h.cost = src.replies[6];
    const Subfield* msgid = FindSubfield(out.subs, kSfMsgid);
    h.msgidCrc = msgid ? JamCrc32(msgid->data.data(), msgid->data.size()) : kNone;
    // Readers thread replies by matching this CRC against their parents' MSGID CRC.
    const Subfield* reply = FindSubfield(out.subs, kSfReply);
    h.replyCrc = reply ? JamCrc32(reply->data.data(), reply->data.size()) : kNone;
    if (rewrite) {
        // What MbHeader does not carry stays as it was; dates that read back unchanged keep
        // their exact seconds (a stamp has two-second steps and no daylight-saving state).
        const MsgHeader& o = m.hdr;
        uint32_t kept = o.attribute & ~(MappedJamBits() | kJamDeleted);
        if (kept & kJamTypeMask)
            type = 0;
        h.attribute |= kept;
        h.dateReceived = o.dateReceived;
        h.attribute2 = o.attribute2;
        h.passwordCrc = o.passwordCrc;
        h.reserved = o.reserved;
        if (StampFromSeconds(o.dateWritten) == src.written)
            h.dateWritten = o.dateWritten;
        if (!arrivedZero && StampFromSeconds(o.dateProcessed) == src.arrived)
            h.dateProcessed = o.dateProcessed;
    }
    h.attribute |= type;
    if (m.exists) {
        h.msgNum = m.hdr.msgNum;
        h.textOffset = m.hdr.textOffset;
        h.textLen = m.hdr.textLen;
    }
    uint64_t subBytes = SubfieldBytes(out.subs);
    if (subBytes > kMaxFileOffset || out.text.size() > kMaxFileOffset) {
        MB_FAIL(MB_EWRITE);
        return false;
    }
    h.subfieldLen = uint32_t(subBytes);
    std::string to = field(src.toName, sizeof src.toName);
    out.rcvCrc = JamCrc32(to.data(), to.size());
    return true;
}

// True when `src` gives back what the message's subfields say of names, subject and (in
// netmail) addresses: a rewrite from it changes fixed header fields only.
bool KeepsSubfieldFields(const MbArea* area, const JamMessage& m, const MbHeader& src)
{
    MbHeader cur;
    FillMbHeader(m, cur);
    if (std::strncmp(cur.fromName, src.fromName, sizeof cur.fromName) != 0
        || std::strncmp(cur.toName, src.toName, sizeof cur.toName) != 0
        || std::strncmp(cur.subject, src.subject, sizeof cur.subject) != 0)
        return false;
    return area->kind != 0 || (cur.origAddr == src.origAddr && cur.destAddr == src.destAddr);
}

std::string SerializeHeaderAndSubfields(const NewMessage& nm)
{
    std::string out(kMsgHeaderSize, '\0');
    SerializeMsgHeader(nm.hdr, reinterpret_cast<unsigned char*>(out.data()));
    for (const auto& s : nm.subs) {
        unsigned char sf[8];
        Put16LE(sf, s.id);
        Put16LE(sf + 2, s.high);
        Put32LE(sf + 4, uint32_t(s.data.size()));
        out.append(reinterpret_cast<const char*>(sf), 8);
        out += s.data;
    }
    return out;
}

int16_t JamWriteMessage(MbMessage* msg, uint16_t append, const MbHeader* header, const char* text,
                        uint32_t textLen, uint32_t totalLen, uint32_t ctrlLen, const char* ctrl)
{
    MbArea* area = msg->area;
    JamArea& a = StateOf(area);
    JamMessage& m = StateOf(msg);
    if (m.mode == kMsgRead) {
        MB_FAIL(MB_EMODE);
        return -1;
    }
    LockGuard lock(area, true);
    if (!lock.Held())
        return -1;
    if (!RefreshFromDisk(area))
        return -1;
    if (m.exists && !IndexRecordStillOurs(a, m))
        return -1;

    const bool rewrite = m.exists && m.mode != kMsgCreate;
    MbHeader src;
    if (header)
        src = *header;
    else if (m.exists)
        FillMbHeader(m, src);
    NewMessage nm;
    EnsureParts(area, m);
    if (!BuildNewMessage(area, m, rewrite, src, text, textLen, append != 0, ctrlLen, ctrl, nm))
        return -1;
    if (nm.newText && !nm.text.empty() && a.jdt < 0) {
        MB_FAIL(MB_EDAMAGED);  // a base without its text file takes no new text
        return -1;
    }

    WriteTxn txn(a);
    const uint32_t baseNumber = BaseGet(a, kBhBaseNumber);
    const uint64_t reserve = m.exists && m.mode == kMsgCreate ? uint64_t(totalLen) : 0;
    if (txn.JhrEnd() + nm.hdr.subfieldLen + kMsgHeaderSize > kMaxFileOffset
        || txn.JdtEnd() + nm.text.size() + reserve > kMaxFileOffset
        || txn.JdxEnd() + kIndexRecordSize > kMaxFileOffset) {
        MB_FAIL(MB_EWRITE);
        return -1;
    }
    if (nm.newText) {
        nm.hdr.textOffset = uint32_t(txn.JdtEnd());
        nm.hdr.textLen = uint32_t(nm.text.size());
    }

    uint32_t record = m.record;
    uint32_t hdrOffset = m.hdrOffset;
    if (!m.exists) {
        // A trailing partial record is not a record; the new one goes where record k belongs.
        record = uint32_t(txn.JdxEnd() / kIndexRecordSize);
        nm.hdr.msgNum = record + baseNumber;
    }
    // A rewrite that changes only fixed fields (attributes, the date read, reply links) writes
    // the 76 fixed bytes in place and leaves the subfields as they lie, whatever form the writer
    // of the message gave them; the subfield length stays the one on disk.
    unsigned char diskSubLen[4];
    const bool fixedOnly = rewrite && !nm.newText && KeepsSubfieldFields(area, m, src)
        && platform::PreadAt(a.jhr, uint64_t(m.hdrOffset) + 8, diskSubLen, 4) == 4;
    if (fixedOnly) {
        nm.hdr.msgidCrc = m.hdr.msgidCrc;
        nm.hdr.replyCrc = m.hdr.replyCrc;
        nm.rcvCrc = m.rcvCrc;
    }
    const bool inPlace = rewrite && (fixedOnly || nm.hdr.subfieldLen == m.hdr.subfieldLen);
    if (!inPlace)
        hdrOffset = uint32_t(txn.JhrEnd());

    if (nm.newText && !nm.text.empty())
        txn.Write(a.jdt, nm.hdr.textOffset, nm.text.data(), nm.text.size());
    if (nm.newText && m.exists && m.mode == kMsgCreate && totalLen > nm.text.size()) {
        const char nul = 0;
        txn.Write(a.jdt, uint64_t(nm.hdr.textOffset) + totalLen - 1, &nul, 1);
    }
    std::string bytes;
    if (fixedOnly) {
        unsigned char raw[kMsgHeaderSize];
        SerializeMsgHeader(nm.hdr, raw);
        std::memcpy(raw + 8, diskSubLen, 4);
        txn.Write(a.jhr, hdrOffset, raw, sizeof raw);
    } else {
        bytes = SerializeHeaderAndSubfields(nm);
        txn.Write(a.jhr, hdrOffset, bytes.data(), bytes.size());
        unsigned char rec[kIndexRecordSize];
        Put32LE(rec, nm.rcvCrc);
        Put32LE(rec + 4, hdrOffset);
        txn.Write(a.jdx, uint64_t(record) * kIndexRecordSize, rec, sizeof rec);
    }
    if (m.exists && !inPlace) {
        MsgHeader dead = m.hdr;
        dead.textLen = 0;
        dead.attribute |= kJamDeleted;
        unsigned char raw[kMsgHeaderSize];
        SerializeMsgHeader(dead, raw);
        // The subfield length as walked may be shorter than the one on disk; keep the disk's.
        unsigned char diskLen[4];
        if (platform::PreadAt(a.jhr, uint64_t(m.hdrOffset) + 8, diskLen, 4) == 4)
            std::memcpy(raw + 8, diskLen, 4);
        txn.Write(a.jhr, m.hdrOffset, raw, sizeof raw);
    }
    unsigned char saved[kBaseHeaderSize];
    std::memcpy(saved, a.header, sizeof saved);
    if (!m.exists)
        BaseSet(a, kBhActive, BaseGet(a, kBhActive) + 1);
    BaseSet(a, kBhModCounter, BaseGet(a, kBhModCounter) + 1);
    if (!txn.Ok() || !WriteBaseHeader(txn, a)) {
        std::memcpy(a.header, saved, sizeof saved);
        return -1;
    }
    NoteDiskHeader(a);

    if (!m.exists) {
        if (a.indexLoaded)
            a.index.push_back(IndexEntry{record, hdrOffset, nm.rcvCrc});
        SetCommonFields(area);
        m.position = area->count;
    } else if (a.indexLoaded && m.position >= 1 && m.position <= a.index.size()
               && a.index[m.position - 1].record == record) {
        a.index[m.position - 1].hdrOffset = hdrOffset;
        a.index[m.position - 1].rcvCrc = nm.rcvCrc;
    }
    m.exists = true;
    m.record = record;
    m.hdrOffset = hdrOffset;
    m.rcvCrc = nm.rcvCrc;
    if (fixedOnly) {
        // The subfields in memory are still those on disk, and so is their walked length.
        const uint32_t walked = m.hdr.subfieldLen;
        m.hdr = nm.hdr;
        m.hdr.subfieldLen = walked;
        MbOk();
        return 0;
    }
    m.hdr = nm.hdr;
    // The handle keeps its own copy of the subfields as written (nm's view the caller's texts).
    ParseSubfields(reinterpret_cast<const unsigned char*>(bytes.data()) + kMsgHeaderSize,
                   bytes.size() - kMsgHeaderSize, m);
    MbOk();
    return 0;
}

int16_t JamDeleteMessage(MbArea* area, uint32_t number)
{
    JamArea& a = StateOf(area);
    if (area->locked) {
        MB_FAIL(MB_ELOCKED);
        return -1;
    }
    if (!LoadIndex(area))
        return -1;
    JamMessage m;
    IndexEntry e;
    for (bool retried = false;; retried = true) {
        if (number < 1 || number > area->count || number > a.index.size()) {
            MB_FAIL(MB_ENOTFOUND);
            return -1;
        }
        e = a.index[number - 1];
        bool signatureOk = false;
        if (!ReadMsgHeaderAt(a, e.hdrOffset, m.hdr, signatureOk))
            return -1;
        if (signatureOk && !(m.hdr.attribute & kJamDeleted))
            break;
        if (!signatureOk || retried || !VerifyIndex(area)) {
            MB_FAIL(MB_EDAMAGED);
            return -1;
        }
    }
    m.record = e.record;
    m.hdrOffset = e.hdrOffset;
    LockGuard lock(area, false);
    if (!lock.Held())
        return -1;
    if (!RefreshFromDisk(area) || !IndexRecordStillOurs(a, m))
        return -1;

    unsigned char saved[kBaseHeaderSize];
    std::memcpy(saved, a.header, sizeof saved);
    uint32_t active = BaseGet(a, kBhActive);
    BaseSet(a, kBhActive, active ? active - 1 : 0);
    BaseSet(a, kBhModCounter, BaseGet(a, kBhModCounter) + 1);

    WriteTxn txn(a);
    unsigned char raw[kMsgHeaderSize];
    if (platform::PreadAt(a.jhr, e.hdrOffset, raw, sizeof raw) != ssize_t(sizeof raw)) {
        MB_FAIL(MB_EDAMAGED);
        std::memcpy(a.header, saved, sizeof saved);
        return -1;
    }
    Put32LE(raw + 52, Get32LE(raw + 52) | kJamDeleted);
    Put32LE(raw + 64, 0);
    // The index record goes first: until the base header is written, the index then holds one
    // message fewer than the active count says, which the next open notices.
    unsigned char rec[kIndexRecordSize];
    Put32LE(rec, kNone);
    Put32LE(rec + 4, kNone);
    txn.Write(a.jdx, uint64_t(e.record) * kIndexRecordSize, rec, sizeof rec);
    txn.Write(a.jhr, e.hdrOffset, raw, sizeof raw);
    if (!txn.Ok() || !WriteBaseHeader(txn, a)) {
        std::memcpy(a.header, saved, sizeof saved);
        return -1;
    }
    NoteDiskHeader(a);
    if (a.indexLoaded && number <= a.index.size() && a.index[number - 1].record == e.record) {
        // Nobody else changed the base since the index was loaded (the refresh above would have
        // dropped it): the entry deleted is the only difference.
        a.index.erase(a.index.begin() + ptrdiff_t(number - 1));
        SetCommonFields(area);
    } else {
        a.indexLoaded = false;
        a.index.clear();
        if (!LoadIndex(area))
            return -1;
    }
    if (area->current > area->count)
        area->current = area->count;
    MbOk();
    return 0;
}

int16_t JamLockBase(MbArea* area)
{
    if (!area->locked) {
        if (!platform::LockByte0(StateOf(area).jhr, false)) {
            MB_FAIL(MB_ELOCKED);
            return -1;
        }
        area->locked = 1;
    }
    MbOk();
    return 0;
}

int16_t JamUnlockBase(MbArea* area)
{
    if (!area->locked) {
        MB_FAIL(MB_ENOLOCK);
        return -1;
    }
    area->locked = 0;
    platform::UnlockByte0(StateOf(area).jhr);
    MbOk();
    return 0;
}

int16_t JamSeekText(MbMessage* msg, uint32_t offset)
{
    StateOf(msg).textPos = offset;
    MbOk();
    return 0;
}

uint32_t JamTellText(MbMessage* msg)
{
    MbOk();
    return StateOf(msg).textPos;
}

uint32_t JamNumberToId(MbArea* area, uint32_t number)
{
    if (!LoadIndex(area))
        return kNone;
    JamArea& a = StateOf(area);
    if (number == 0) {
        MbOk();
        return 0;
    }
    if (number > a.index.size()) {
        MB_FAIL(MB_ENOTFOUND);
        return kNone;
    }
    MbOk();
    return a.index[number - 1].record + BaseGet(a, kBhBaseNumber);
}

uint32_t JamIdToNumber(MbArea* area, uint32_t id, uint16_t mode)
{
    if (!LoadIndex(area))
        return 0;
    JamArea& a = StateOf(area);
    const uint32_t count = uint32_t(a.index.size());
    const uint32_t baseNumber = BaseGet(a, kBhBaseNumber);
    uint32_t lo = 1;
    uint32_t hi = count;
    while (lo <= hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        uint64_t midId = uint64_t(a.index[mid - 1].record) + baseNumber;
        if (midId == id) {
            MbOk();
            return mid;
        }
        if (midId < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // Not found: `hi` is the last position below the id, `lo` the first above it.
    MbOk();
    if (mode == kIdPreceding)
        return hi;
    if (mode == kIdFollowing)
        return std::min(lo, count);
    MB_FAIL(MB_ENOTFOUND);
    return 0;
}

uint32_t JamQueryHighWater(MbArea* area)
{
    MbOk();
    return area->highWater;
}

int16_t JamStoreHighWater(MbArea* area, uint32_t number)
{
    if (number > area->highest) {
        MB_FAIL(MB_ENOTFOUND);
        return -1;
    }
    if (number != area->highWater)
        StateOf(area).highWaterChanged = true;
    area->highWater = number;
    MbOk();
    return 0;
}

uint32_t JamTextLength(MbMessage* msg)
{
    JamArea& a = StateOf(msg->area);
    JamMessage& m = StateOf(msg);
    EnsureParts(msg->area, m);
    uint32_t stored = m.exists ? m.hdr.textLen : 0;
    // A length that the text file cannot back would have the caller allocate for nothing: what
    // can be read is the trailer alone.
    if (m.exists && !StoredTextReadable(a, m.hdr)) {
        MB_FAIL(MB_ENOTEXT);
        return uint32_t(std::min<uint64_t>(m.trailerLen, kMaxFileOffset - 1));
    }
    MbOk();
    return uint32_t(std::min<uint64_t>(uint64_t(stored) + m.trailerLen, kMaxFileOffset - 1));
}

uint32_t JamControlLength(MbMessage* msg)
{
    EnsureParts(msg->area, StateOf(msg));
    MbOk();
    return uint32_t(std::min<uint64_t>(StateOf(msg).ctrlLen, kMaxFileOffset - 1));
}

uint32_t JamNextId(MbArea* area)
{
    if (!area->locked) {
        MB_FAIL(MB_ENOLOCK);
        return 0;
    }
    JamArea& a = StateOf(area);
    MbOk();
    return RecordCount(a) + BaseGet(a, kBhBaseNumber);
}

uint32_t JamNameHash(MbArea* area, uint32_t number)
{
    MbMessage* msg = JamOpenMessage(area, kMsgRead, number);
    if (!msg)
        return 0;
    MbHeader h;
    JamReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr);
    JamCloseMessage(msg);
    uint32_t hash = MbToNameHash(h.toName);
    if (h.attributes & kAttrRcd)
        hash |= 0x80000000u;
    MbOk();
    return hash;
}

constexpr MbAreaOps kJamOps = {
    JamCloseArea,   JamOpenMessage, JamCloseMessage,   JamReadMessage,    JamWriteMessage,  JamDeleteMessage,
    JamLockBase,    JamUnlockBase,  JamSeekText,       JamTellText,       JamNumberToId,    JamIdToNumber,
    JamQueryHighWater, JamStoreHighWater, JamTextLength, JamControlLength, JamNextId,       JamNameHash,
};

// Creates the three files; none of them may exist. On failure removes what it made.
bool CreateExclusively(const std::string paths[3], int fds[3])
{
    for (int i = 0; i < 3; ++i) {
        fds[i] = platform::Syscalls().open(paths[i].c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fds[i] < 0) {
            for (int j = 0; j < i; ++j) {
                platform::CloseFile(fds[j]);
                platform::RemoveFile(paths[j]);
                fds[j] = -1;
            }
            return false;
        }
    }
    return true;
}

}  // namespace

bool JamReceiverKeys(MbArea* area, std::vector<uint32_t>& keys)
{
    if (!LoadIndex(area))
        return false;
    const JamArea& a = StateOf(area);
    keys.clear();
    keys.reserve(a.index.size());
    for (const IndexEntry& e : a.index)
        keys.push_back(e.rcvCrc);
    MbOk();
    return true;
}

MbArea* JamOpenArea(const char* path, uint16_t mode, uint16_t flags)
{
    if (!path) {
        MB_FAIL(MB_EBADARG);
        return nullptr;
    }
    if (mode > kMbModeOpenOrCreate) {
        MB_FAIL(MB_EBADARG);
        return nullptr;
    }
    auto* area = new MbArea;
    auto* a = new JamArea;
    area->state = a;
    a->base = path;
    // New files get lower-case extensions; existing ones are found ignoring case.
    const std::string paths[3] = {a->base + ".jhr", a->base + ".jdt", a->base + ".jdx"};
    int fds[3] = {-1, -1, -1};
    bool fresh = false;
    auto fail = [&](uint16_t code, const char* file, int line) -> MbArea* {
        for (int fd : fds)
            platform::CloseFile(fd);
        a->jhr = a->jdt = a->jdx = -1;
        FreeArea(area);
        MbFail(code, file, line);
        return nullptr;
    };

    if (mode == kMbModeCreate) {
        std::string dir = platform::DirectoryOf(paths[0]);
        if (!dir.empty() && !platform::DirectoryExists(dir) && !platform::MakeDirectories(dir))
            return fail(MB_EWRITE, __FILE__, __LINE__);
        for (int i = 0; i < 3; ++i) {
            fds[i] = platform::OpenFile(paths[i], platform::FileMode::Create);
            if (fds[i] < 0)
                return fail(MB_EWRITE, __FILE__, __LINE__);
        }
        fresh = true;
    } else {
        int openError = 0;  // why .jhr or .jdx did not open
        auto openAll = [&](platform::FileMode fileMode) {
            bool refused = false;
            for (int i = 0; i < 3; ++i) {
                fds[i] = platform::OpenFile(paths[i], fileMode);
                if (fds[i] < 0 && i != 1 && openError == 0)
                    openError = errno;
                refused = refused || (fds[i] < 0 && MbWritingRefused(errno));
            }
            return refused;
        };
        if (openAll(platform::FileMode::ReadWrite)) {
            // Files we may only read (another user's, read-only media): the base is read, never
            // written.
            for (int& fd : fds)
                platform::CloseFile(fd);
            openError = 0;
            openAll(platform::FileMode::Read);
            area->readOnly = 1;
        }
        if (fds[0] < 0 || fds[2] < 0) {
            // A base that is missing as a whole may be made in mode 2; a partial one is not ours to
            // complete. A missing .jdt alone leaves a base of headers only.
            bool none = fds[0] < 0 && fds[1] < 0 && fds[2] < 0;
            if (mode != kMbModeOpenOrCreate || !none || area->readOnly) {
                fail(MB_ENOTFOUND, __FILE__, __LINE__);
                MbLastSysError = openError == ENOENT ? 0 : openError;
                return nullptr;
            }
            if (!CreateExclusively(paths, fds))
                return fail(MB_EWRITE, __FILE__, __LINE__);
            fresh = true;
        }
    }
    a->jhr = fds[0];
    a->jdt = fds[1];
    a->jdx = fds[2];
    if (fresh) {
        FreshBaseHeader(*a);
        // The last-read file belongs to the base as much as the other three: tossers take a base
        // without one for missing and make it anew, wiping what it held. It starts empty.
        const std::string jlrPath = a->base + ".jlr";
        const bool jlrExisted = platform::FileExists(jlrPath);
        const int jlr = platform::OpenFile(jlrPath, mode == kMbModeCreate ? platform::FileMode::Create
                                                                          : platform::FileMode::OpenOrCreate);
        const bool jlrMade = jlr >= 0 && platform::CloseFile(jlr) == 0;
        if (!jlrMade || !platform::WriteAt(a->jhr, 0, a->header, kBaseHeaderSize)) {
            if (mode == kMbModeOpenOrCreate) {
                for (const auto& p : paths)
                    platform::RemoveFile(p);
                if (!jlrExisted)
                    platform::RemoveFile(jlrPath);
            }
            return fail(MB_EWRITE, __FILE__, __LINE__);
        }
    } else if (!ReadBaseHeaderFrom(a->jhr, a->header)) {
        return fail(MB_EDAMAGED, __FILE__, __LINE__);
    }
    NoteDiskHeader(*a);

    area->signature = kMbAreaSignature;
    area->type = 8;
    area->kind = (flags & kMbOpenEcho) ? 1 : (flags & kMbOpenLocal) ? 3 : 0;
    area->highWater = BaseGet(*a, kBhHighWater);
    area->current = 0;
    area->ops = kJamOps;
    SetCommonFields(area);
    // The index now: one read of .jdx while the counts agree; when they do not, the count shown
    // is the one the messages give. A failure here is reported by the first operation that
    // needs the index.
    if (!fresh)
        LoadIndex(area);
    MbRegisterArea(area);
    MbOk();
    return area;
}
