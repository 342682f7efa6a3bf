// The *.msg directory base: one FTS-0001 stored message per file, named by its decimal number, in
// one directory, with the tosser's high-water mark kept in a marker message at the front of the
// area. Carries out the operation table for MbOpenArea calls without the Squish and JAM flags.

/*
** NOTES ON THE DESIGN OF THE *.MSG BASE
**
** Files. Every message is the file "<dir><n>.msg" with n in 1..65535, written in decimal without
** leading zeros. Names are matched ignoring letter case (17.MSG is message 17). A file shorter
** than the 190-byte header, a name without leading digits or with the number 0, and directories
** are not messages and are never listed. The directory is resolved once, at open; after that a
** listed message is opened by the name the scan found (kept in `spelling` when it is not
** "<n>.msg"; of two spellings of one number the plain one wins) and a new one is created by its
** exact name, so no file access looks a name up ignoring case (that lookup lists the directory,
** and made every new message cost as much as the whole folder).
**
** Stored header, 190 bytes, little-endian, no gaps. Stored on disk and read by tossers; never
** change an offset:
**
**     0  36  sender's name, NUL-padded (others leave garbage after the NUL)
**    36  36  recipient's name
**    72  72  subject
**   144  20  date text "05 Feb 02  13:04:08" (other writers use other forms)
**   164   2  times read      (earlier versions put the origin point here, with its ones'
**            complement as cost; the reader still takes it so, the writer never does)
**   166   2  destination node
**   168   2  origin node
**   170   2  cost
**   172   2  origin net
**   174   2  destination net
**   176   4  date written: DosStamp, date word then time word (some tossers store zones and points
**            here instead; a stamp that fails the validity test is replaced by the date text, and
**            a header rewrite keeps such bytes 176-183 as they are)
**   180   4  date arrived: DosStamp
**   184   2  reply-to: file number of the message answered
**   186   2  attribute word: the low 16 attribute bits
**   188   2  next reply: file number of the first answer
**   190      text: kludge lines (^A lines, and AREA: in echomail) first, then the body, normally
**            ended by one NUL byte
**
** Zones are not stored in the header: the reader gives both addresses MbDefaultZone and then takes
** zones and points from the INTL, FMPT and TOPT kludges; the netmail writer adds those kludges
** right after the header when an address needs them and the caller's control string has none.
**
** The area in memory. `numbers` lists the file numbers present, ascending and without duplicates;
** interface number n (1..count) is numbers[n-1]; any other value is taken as a file number. The
** list is built at open and kept by this handle's own creates and deletes; files other programs
** add are seen when a new message's file unexpectedly exists, which triggers a rescan.
**
** New messages. A new message is written whole into a temporary file (named as for a
** replacement, below) and published when whole, at the same moments a replacement is put in
** place: synced, then renamed to its message name by a rename that replaces nothing (or, where
** the file system cannot, a hard link and the removal of the temporary name), which fails when
** the name exists. The number tried first is
** highest + 1 (2 in an echomail area without messages); when the name is taken (another writer
** got there first, or left a file too short to list) the directory is rescanned and the next free
** number above both tried: two writers never share a number, and nothing somebody else wrote is
** replaced. So a tosser scanning the folder sees a
** new message whole or not at all: a writer killed while writing, or a create that failed (a full
** disk), leaves no N.msg behind, at most a stray temporary file (a failed create removes its
** own). Until it is published the handle lists its message under the number it will try first.
** Files created meanwhile under another spelling of the same number (8.MSG) are not seen by the
** link.
**
** Replacing a message (OpenMessage mode 0 with the number of a file that exists). The new version
** is written into a temporary file "~lv<n>-<pid>-<seq>.tmp" in the same directory (no *.msg
** pattern matches it) and renamed over the message file, after an fsync, when it is whole: at the
** end of the WriteMessage call whose text brings the text written so far up to its announced total
** length, or, when no write completes the text (a header alone), at CloseMessage. The message model
** keeps its handle open long after saving, so waiting for CloseMessage alone would hide a saved
** message from every other reader for that long. Until the rename every reader, and a crash, sees
** the old file whole. A write that fails marks the temporary file broken (a later write from the
** start with header and text makes it whole again); a handle closed while it is broken, or without
** having written anything, removes the temporary file and leaves the old message. A failed fsync or
** rename reports error 4, removes the temporary file and makes later writes of the handle fail.
** After the rename the handle writes the new file in place, as a mode 2 or 3 handle does. A crash
** leaves at most a stray temporary file, never a damaged message; stray ones are not cleaned up
** (whose they are cannot be told safely while other programs may be writing).
**
** Order of writes in WriteMessage (one file, the message file or the temporary one):
**   (1) header at 0, (2) addressing kludges, (3) the caller's control string as kludge lines,
**   (4) the text and its terminating NUL, (5) in a call that wrote the body, the file is cut at
**   the end of what was written, so a shorter rewrite leaves no tail of the old text behind.
** Adjacent pieces go out in one write. A failure stops the later steps and reports error 4. Rewrites
** through a mode 2 or 3 handle are in place: a header rewrite is one write of 190 bytes, a body
** rewrite is not all-or-nothing.
**
** Reading. The first read of a handle takes the front of the file, up to kFirstRead bytes, with
** one read (the file position is still 0 after the open): header, kludge lines and, for most
** messages, the whole text come from that copy; only the part of a long text beyond it is read
** again from the file. Any write of the handle drops the copy.
**
** High-water mark. The mark lives in the reply-to field of a marker message (sender's name
** kMarkerName) that is the area's first listed message. It is read once, on the first query, then
** cached in MbArea::highWater; StoreHighWater only changes the cache and CloseArea writes the
** marker back.
**
** Locks. This format takes none: LockBase and UnlockBase succeed without touching the files and
** leave MbArea::locked alone, so NextId (which needs that flag) fails with error 8 unless the
** caller set it. Between processes each message is one file; new numbers are claimed by exclusive
** creation and replacements are renamed into place, so concurrent writers need no lock.
**
** Invariants:
**   (1) The marker is written only into the first listed file when that already is a marker, or
**       into 1.msg when no file of that number exists (an empty area, or an echomail area whose
**       first message is 2.msg; created exclusively); a real message is never overwritten by it.
**       An existing marker is replaced through a temporary file, as a message is.
**   (2) When the first listed message is a real one and 1.msg is taken, a changed mark is kept in
**       the handle only and is lost when the area closes (this format has no other place for it).
**   (3) A failed open of a message leaves the number list unchanged (except that a clash while
**       creating rescans it, which only brings it up to date); a failed delete leaves the file,
**       the list and the count unchanged. A failed or interrupted replacement leaves the old file.
**   (4) Nothing read from a file steers a read past a buffer: the header is read into a 190-byte
**       buffer, its strings are bounded by their fields, and the kludge walk works on the bytes
**       actually read.
**   (5) The directory path, with its trailing separator, is at most 79 characters; a longer one is
**       refused (error 6) rather than cut, which would open another directory.
*/

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "msgbase/Control.h"
#include "msgbase/MsgbaseInternal.h"
#include "platform/Bytes.h"
#include "platform/File.h"

namespace {

using platform::Get16LE;
using platform::Put16LE;

constexpr uint32_t kHeaderSize = 190;
constexpr size_t kMaxDirLength = 79;     // with the trailing separator
constexpr uint32_t kMaxFileNumber = 65535;
constexpr uint32_t kUnknown = 0xFFFFFFFFu;
// The first read of a message takes this much from the front of its file: the header, the kludge
// lines and, for most messages, the whole text in one read.
constexpr size_t kFirstRead = 32768;

// Offsets of the stored header. Stored on disk; never renumber.
constexpr size_t kOffFrom = 0;
constexpr size_t kOffTo = 36;
constexpr size_t kOffSubject = 72;
constexpr size_t kOffDate = 144;
constexpr size_t kOffTimesRead = 164;
constexpr size_t kOffDestNode = 166;
constexpr size_t kOffOrigNode = 168;
constexpr size_t kOffCost = 170;
constexpr size_t kOffOrigNet = 172;
constexpr size_t kOffDestNet = 174;
constexpr size_t kOffWritten = 176;
constexpr size_t kOffArrived = 180;
constexpr size_t kOffReplyTo = 184;
constexpr size_t kOffAttr = 186;
constexpr size_t kOffNextReply = 188;

// The marker's sender and recipient name. Stored on disk and read by the tosser; never change.
constexpr char kMarkerName[] = "-=|\xA0SquishMail\xA0|=-";
constexpr char kMarkerSubject[] = "High wadda' mark";
constexpr char kMarkerText[] =
    "NOECHO\r\rPlease ignore.  This message is only used by the SquishMail system to store\r"
    "the high water mark for each conference area."
    "\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r"
    "(Korun was here!)\r\r\r";
static_assert(sizeof kMarkerText - 1 == 176, "the marker text is 176 bytes");
constexpr uint32_t kMarkerAttributes = kAttrPvt | kAttrRcd | kAttrSnt | kAttrLoc;

struct DirState {
    std::string dir;                ///< with its trailing separator, at most kMaxDirLength
    std::vector<uint32_t> numbers;  ///< file numbers present, ascending, no duplicates
    /// The file names of listed numbers that are not spelt "<n>.msg" (17.MSG, 0017.msg).
    std::map<uint32_t, std::string> spelling;
    uint16_t highWaterChanged = 0;
    uint16_t openMessages = 0;
};

/// Where the writes of a message handle go.
enum class Target {
    InPlace,  ///< into the message file itself
    Pending,  ///< into a temporary file that replaces the message file once the message is whole,
              ///< or for a new message becomes its message file
    Lost,     ///< the replacement could not be put in place: the old file stands, writes fail
};

struct MsgState {
    int fd = -1;
    uint16_t mode = 0;
    uint32_t number = 0;            ///< the file number
    Target target = Target::InPlace;
    std::string finalPath;          ///< Pending: the message file the new version replaces
    std::string tempPath;           ///< Pending: the temporary file `fd` writes
    bool isNew = false;             ///< Pending: a new message, published under a free number
    bool wrote = false;             ///< Pending: something was written into the temporary file
    bool broken = false;            ///< Pending: a write into it failed since its last full write
    uint64_t textWritten = 0;       ///< text bytes written since the last write from the start
    bool loaded = false;            ///< `head` and `size` reflect the file
    bool atStart = true;            ///< the file position is still 0, as the open left it
    std::string head;               ///< the front of the file, up to kFirstRead bytes
    uint64_t size = 0;              ///< the file size when `head` was read
    uint32_t textPos = 0;           ///< text position: just after the last byte read, or sought
    bool extracted = false;         ///< `ctrl` and `textStart` reflect the file
    uint32_t ctrlLen = kUnknown;    ///< length of the control string + 1 once extracted
    std::string ctrl;               ///< the control string, once extracted
    uint32_t textStart = 0;         ///< bytes of kludge lines in front of the stored text
    uint16_t kludgeWritten = 0;     ///< addressing kludge bytes this handle wrote after the header
    bool addedNul = false;          ///< the last text write ended the text with a NUL of ours
};

DirState* Dir(MbArea* area) { return static_cast<DirState*>(area->state); }
MsgState* Msg(MbMessage* msg) { return static_cast<MsgState*>(msg->state); }

std::string CanonicalName(uint32_t number)
{
    return std::to_string(number) + ".msg";
}

// The file of a listed number as the listing spelt it; "<n>.msg" for any other number.
std::string MessagePath(const DirState& d, uint32_t number)
{
    auto it = d.spelling.find(number);
    return d.dir + (it == d.spelling.end() ? CanonicalName(number) : it->second);
}

// A temporary file for a new version of message `number`, unique to this process and handle. Its
// name does not end in .msg (nor in anything a *.msg pattern matches), so no scan takes it for a
// message while it is being written or when a crash leaves it behind.
std::string TempPath(const DirState& d, uint32_t number)
{
    static unsigned sequence = 0;
    return d.dir + "~lv" + std::to_string(number) + "-" + std::to_string(::getpid()) + "-"
        + std::to_string(++sequence) + ".tmp";
}

bool EndsWithMsgIgnoringCase(const std::string& name)
{
    if (name.size() < 4)
        return false;
    const char* ext = name.c_str() + name.size() - 4;
    return ext[0] == '.' && (ext[1] | 0x20) == 'm' && (ext[2] | 0x20) == 's' && (ext[3] | 0x20) == 'g';
}

void SyncAreaCounts(MbArea* area)
{
    const DirState& d = *Dir(area);
    area->count = uint32_t(d.numbers.size());
    area->highest = d.numbers.empty() ? 0 : d.numbers.back();
}

// Builds the number list from the directory. A name is a message when it ends in .msg (any
// case), starts with digits whose value truncated to 16 bits is not 0, is not a directory, has
// fewer than 256 characters and holds at least a header.
void Scan(MbArea* area)
{
    DirState& d = *Dir(area);
    std::vector<uint32_t> numbers;
    numbers.reserve(256);
    std::vector<std::pair<uint32_t, std::string>> others;  // listed under another spelling
    for (platform::DirEntry& e : platform::ListDirectory(d.dir)) {
        if (e.isDirectory || e.name.size() >= 256 || !EndsWithMsgIgnoringCase(e.name))
            continue;
        if (e.size < kHeaderSize)
            continue;
        uint32_t n = 0;
        size_t digits = 0;
        for (char c : e.name) {
            if (c < '0' || c > '9')
                break;
            n = n * 10 + uint32_t(c - '0');
            if (++digits > 9)
                n &= 0xFFFF;  // keeps the low 16 bits right without overflow
        }
        const bool plain = digits > 0 && digits <= 5 && e.name[0] != '0' && n <= 0xFFFF
            && e.name.size() == digits + 4 && e.name.compare(digits, 4, ".msg") == 0;
        n &= 0xFFFF;
        if (n == 0)
            continue;
        if (plain)
            numbers.push_back(n);
        else
            others.emplace_back(n, std::move(e.name));
    }
    // 17.msg and 17.MSG (or 0017.msg) name one message number: list it once, by the file spelt
    // "<n>.msg" when there is one, so that the name this base creates and the one it reads agree.
    std::sort(numbers.begin(), numbers.end());
    std::sort(others.begin(), others.end());
    std::map<uint32_t, std::string> spelling;
    for (auto& [n, name] : others) {
        if (!std::binary_search(numbers.begin(), numbers.end(), n))
            spelling.emplace(n, std::move(name));  // the first of several spellings stays
    }
    if (!spelling.empty()) {
        for (const auto& entry : spelling)
            numbers.push_back(entry.first);
        std::sort(numbers.begin(), numbers.end());
    }
    numbers.reserve(numbers.size() + 1);
    d.numbers = std::move(numbers);
    d.spelling = std::move(spelling);
    SyncAreaCounts(area);
}

bool IsListed(const DirState& d, uint32_t number)
{
    return std::binary_search(d.numbers.begin(), d.numbers.end(), number);
}

bool StampIsValid(DosStamp s)
{
    return s.Day() != 0 && s.date < 51200 && s.Month() >= 1 && s.Month() <= 12 && s.time < 0xC000
        && s.Minutes() < 60;
}

// A string field of the stored header, ended at its last byte and at its first NUL.
void TakeField(char* dst, const unsigned char* src, size_t size)
{
    CopyField(dst, size, std::string_view(reinterpret_cast<const char*>(src), size - 1));
}

void BlankControlBytes(char* s)
{
    for (; *s; ++s) {
        if (static_cast<unsigned char>(*s) < 32)
            *s = ' ';
    }
}

void HeaderFromDisk(const unsigned char* b, MbHeader& h)
{
    h = MbHeader{};
    TakeField(h.fromName, b + kOffFrom, 36);
    TakeField(h.toName, b + kOffTo, 36);
    TakeField(h.subject, b + kOffSubject, 72);
    TakeField(h.asciiDate, b + kOffDate, 20);
    BlankControlBytes(h.fromName);
    BlankControlBytes(h.toName);
    BlankControlBytes(h.subject);

    h.origAddr.zone = MbDefaultZone;
    h.destAddr.zone = MbDefaultZone;
    h.origAddr.net = Get16LE(b + kOffOrigNet);
    h.origAddr.node = Get16LE(b + kOffOrigNode);
    h.destAddr.net = Get16LE(b + kOffDestNet);
    h.destAddr.node = Get16LE(b + kOffDestNode);

    DosStamp written{Get16LE(b + kOffWritten), Get16LE(b + kOffWritten + 2)};
    DosStamp arrived{Get16LE(b + kOffArrived), Get16LE(b + kOffArrived + 2)};
    if (StampIsValid(written)) {
        h.written = written;
        h.arrived = arrived;
    } else {
        // Not a stamp (some tossers keep zones and points here): both dates come from the text.
        char text[20];
        std::memcpy(text, h.asciiDate, 20);
        DosStamp parsed = written;
        DateTextToStamp(text, parsed);
        h.written = parsed;
        h.arrived = parsed;
    }

    h.utcOffset = 0;
    h.replyTo = Get16LE(b + kOffReplyTo);
    h.replies[0] = Get16LE(b + kOffNextReply);
    h.attributes = Get16LE(b + kOffAttr);
    uint16_t timesRead = Get16LE(b + kOffTimesRead);
    uint16_t cost = Get16LE(b + kOffCost);
    h.replies[7] = timesRead;
    h.replies[6] = cost;
    // Files written by earlier versions of this program carry the origin point here.
    if (timesRead != 0 && timesRead == uint16_t(~cost))
        h.origAddr.point = timesRead;
}

void HeaderToDisk(const MbHeader& h, unsigned char* b)
{
    std::memset(b, 0, kHeaderSize);
    auto put = [b](size_t off, size_t size, const char* s) {
        CopyField(reinterpret_cast<char*>(b + off), size, std::string_view(s, strnlen(s, size)));
    };
    put(kOffFrom, 36, h.fromName);
    put(kOffTo, 36, h.toName);
    put(kOffSubject, 72, h.subject);
    if (h.asciiDate[0] != '\0') {
        put(kOffDate, 20, h.asciiDate);
    } else {
        const DosStamp& w = h.written;
        char text[40];
        std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", w.Day() == 0 ? 1 : w.Day(),
                      MonthAbbreviation(w.Month()), (w.YearField() + 80) % 100, w.Hours(),
                      w.Minutes(), w.SecondsField() * 2);
        put(kOffDate, 20, text);
    }
    Put16LE(b + kOffOrigNet, h.origAddr.net);
    Put16LE(b + kOffOrigNode, h.origAddr.node);
    Put16LE(b + kOffDestNet, h.destAddr.net);
    Put16LE(b + kOffDestNode, h.destAddr.node);
    Put16LE(b + kOffWritten, h.written.date);
    Put16LE(b + kOffWritten + 2, h.written.time);
    Put16LE(b + kOffArrived, h.arrived.date);
    Put16LE(b + kOffArrived + 2, h.arrived.time);
    Put16LE(b + kOffReplyTo, uint16_t(h.replyTo));
    Put16LE(b + kOffNextReply, uint16_t(h.replies[0]));
    Put16LE(b + kOffAttr, uint16_t(h.attributes));
    // Times read and cost mean what they say: the origin point travels in FMPT (and INTL), and
    // a point put here would read as "read once" and be exported as a cost.
    Put16LE(b + kOffTimesRead, uint16_t(h.replies[7]));
    Put16LE(b + kOffCost, uint16_t(h.replies[6]));
}

// Bytes 176-183 of a header about to be written over one on disk: when the disk's are not the
// stamps the reader takes as valid (tossers keep zones and points there), they stay as they are.
// The reader then takes the dates from the date text, which the header written carries.
void KeepForeignStampBytes(const unsigned char* disk, unsigned char* b)
{
    DosStamp written{Get16LE(disk + kOffWritten), Get16LE(disk + kOffWritten + 2)};
    if (!StampIsValid(written))
        std::memcpy(b + kOffWritten, disk + kOffWritten, 8);
}

// The sender's name field of a stored header, or "" when the file holds no full header.
std::string StoredSender(const std::string& path)
{
    int fd = platform::OpenFile(path, platform::FileMode::Read);
    if (fd < 0)
        return {};
    unsigned char b[kHeaderSize];
    ssize_t n = platform::ReadAt(fd, 0, b, sizeof b);
    platform::CloseFile(fd);
    if (n != ssize_t(kHeaderSize))
        return {};
    return std::string(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), 35));
}

bool CanRead(const MsgState& m) { return m.mode != kMsgWrite; }
bool CanWrite(const MsgState& m) { return m.mode != kMsgRead; }

// Reads the front of the file into `head` (one read for most messages: the file position is
// still 0 after the open). Error 2 when the file cannot be read.
bool Load(MsgState& m)
{
    if (m.loaded)
        return true;
    const int64_t size = platform::FileSize(m.fd);
    if (size < 0) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    m.head.resize(size_t(std::min<uint64_t>(uint64_t(size), kFirstRead)));
    ssize_t n = m.atStart ? platform::ReadFile(m.fd, m.head.data(), m.head.size())
                          : platform::ReadAt(m.fd, 0, m.head.data(), m.head.size());
    m.atStart = false;
    if (n < 0) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    // A file cut short meanwhile ends where the read ended.
    m.size = size_t(n) < m.head.size() ? uint64_t(n) : uint64_t(size);
    m.head.resize(size_t(n));
    m.loaded = true;
    return true;
}

// Copies up to `n` bytes of the file from `offset` into `out`: from `head` where it holds them,
// the rest from the file. Returns the bytes copied, or -1.
ssize_t ReadStored(MsgState& m, uint64_t offset, char* out, size_t n)
{
    size_t done = 0;
    if (offset < m.head.size()) {
        done = std::min<size_t>(n, m.head.size() - size_t(offset));
        std::memcpy(out, m.head.data() + offset, done);
    }
    if (done < n && m.head.size() < m.size) {
        ssize_t r = platform::ReadAt(m.fd, offset + done, out + done, n - done);
        if (r < 0)
            return -1;
        done += size_t(r);
    }
    return ssize_t(done);
}

// Reads the kludge lines at the front of the stored text into the control string. The walk works
// on the front already read and reads on, in growing pieces, only while it runs off the end of
// what it has, so a long body is not read just to find where it begins. Error 2 on a read failure,
// 3 when memory runs out.
bool EnsureControl(MsgState& m)
{
    if (m.extracted)
        return true;
    if (!Load(m))
        return false;
    const uint64_t stored = m.size > kHeaderSize ? m.size - kHeaderSize : 0;
    std::string_view front;
    if (m.head.size() > kHeaderSize)
        front = std::string_view(m.head).substr(kHeaderSize);
    size_t start = 0;
    std::string ctrl = KludgesToControl(front, start);
    // The walk is final when it stopped well inside the piece (an "AREA:" test needs five bytes)
    // or when the piece is all there is.
    if (front.size() < stored && start + 5 >= front.size()) {
        std::string piece;
        uint64_t want = std::min<uint64_t>(stored, std::max<uint64_t>(4096, uint64_t(front.size()) * 2));
        while (true) {
            piece.resize(size_t(want));
            ssize_t n = platform::ReadAt(m.fd, kHeaderSize, piece.data(), piece.size());
            if (n < 0) {
                MB_FAIL(MB_EDAMAGED);
                return false;
            }
            piece.resize(size_t(n));
            ctrl = KludgesToControl(piece, start);
            if (uint64_t(n) < want || want >= stored || start + 5 < piece.size())
                break;
            want = std::min<uint64_t>(stored, want * 2);
        }
    }
    if (start > 0xFFFFFFFFu - kHeaderSize) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    m.ctrl = std::move(ctrl);
    m.ctrlLen = uint32_t(m.ctrl.size() + 1);
    m.textStart = uint32_t(start);
    m.extracted = true;
    return true;
}

// Makes the temporary file of a replacing handle the message file: synced first, so that the
// rename never puts a file in place whose data a crash of the machine could still lose. On
// failure the temporary file goes and the old message file stands.
bool Commit(MsgState& m)
{
    bool ok = platform::SyncFile(m.fd) && platform::RenameFile(m.tempPath, m.finalPath);
    if (!ok)
        platform::RemoveFile(m.tempPath);
    m.target = ok ? Target::InPlace : Target::Lost;
    m.tempPath.clear();
    return ok;
}

// Makes the temporary file of a new message its message file under the first free number from
// m.number on, then removes the temporary name (see "New messages"). Updates the number list and
// m.number. On failure nothing is published, the temporary file goes and later writes fail.
uint32_t FirstFreeNumber(const MbArea* area);

bool Publish(MbArea* area, MsgState& m)
{
    DirState& d = *Dir(area);
    const uint32_t tried = m.number;
    uint32_t number = m.number;
    bool clashed = false;
    bool ok = platform::SyncFile(m.fd);
    int why = ok ? 0 : errno;
    while (ok) {
        if (number > kMaxFileNumber) {
            ok = false;
            why = ENOSPC;
            break;
        }
        if (platform::PublishFile(m.tempPath, d.dir + CanonicalName(number)))
            break;
        if (errno != EEXIST) {
            ok = false;
            why = errno;
            break;
        }
        clashed = true;
        Scan(area);
        number = std::max(number + 1, FirstFreeNumber(area));
    }
    if (!ok)
        platform::RemoveFile(m.tempPath);  // published, the temporary name is gone with the rename
    m.tempPath.clear();
    // The number listed at open goes; after a clash the rescan has listed what is there instead.
    if (!clashed)
        std::erase(d.numbers, tried);
    if (!ok) {
        m.target = Target::Lost;
        SyncAreaCounts(area);
        errno = why;
        return false;
    }
    m.target = Target::InPlace;
    m.isNew = false;
    m.number = number;
    d.numbers.insert(std::upper_bound(d.numbers.begin(), d.numbers.end(), number), number);
    area->current = number;
    SyncAreaCounts(area);
    return true;
}

// Writes a whole new version of a message file that exists: into a temporary file, then renamed
// over it. On failure the old file is untouched and no temporary file is left.
bool ReplaceFile(const DirState& d, uint32_t number, const std::string& path, const std::string& bytes)
{
    MsgState m;
    m.tempPath = TempPath(d, number);
    m.finalPath = path;
    m.fd = platform::OpenFileExact(m.tempPath, platform::FileMode::CreateNew);
    if (m.fd < 0)
        return false;
    bool ok = platform::WriteFile(m.fd, bytes.data(), bytes.size());
    if (ok) {
        ok = Commit(m);
    } else {
        platform::RemoveFile(m.tempPath);
    }
    platform::CloseFile(m.fd);
    return ok;
}

// ---- The operation table ----

// Writes the marker message with the cached mark. See invariants (1) and (2).
bool WriteMarker(MbArea* area)
{
    DirState& d = *Dir(area);
    uint32_t number = 1;
    if (!d.numbers.empty() && StoredSender(MessagePath(d, d.numbers.front())) == kMarkerName) {
        number = d.numbers.front();
    } else if (IsListed(d, 1) || platform::FileExists(MessagePath(d, 1))) {
        // A real message comes first: the mark stays in this handle only and is lost at close.
        return true;
    }
    MbHeader h;
    CopyField(h.fromName, sizeof h.fromName, kMarkerName);
    CopyField(h.toName, sizeof h.toName, kMarkerName);
    CopyField(h.subject, sizeof h.subject, kMarkerSubject);
    h.written = DosStampNow();
    h.arrived = h.written;
    h.origAddr.zone = MbDefaultZone;
    h.destAddr.zone = MbDefaultZone;
    h.replyTo = area->highWater;
    h.attributes = kMarkerAttributes;

    std::string bytes(kHeaderSize, '\0');
    HeaderToDisk(h, reinterpret_cast<unsigned char*>(bytes.data()));
    bytes.append(kMarkerText, sizeof kMarkerText);  // with its NUL
    const std::string path = MessagePath(d, number);
    if (number == 1 && !IsListed(d, 1)) {
        // A new file 1.msg, taken only while nobody else has made one.
        int fd = platform::OpenFileExact(path, platform::FileMode::CreateNew);
        if (fd < 0 && errno == EEXIST)
            return true;  // somebody's file came first: as above
        if (fd < 0) {
            MB_FAIL(MB_EWRITE);
            return false;
        }
        bool ok = platform::WriteFile(fd, bytes.data(), bytes.size());
        platform::CloseFile(fd);
        if (!ok) {
            // A half-made new marker would later pass for a foreign file and block the next try.
            platform::RemoveFile(path);
            MB_FAIL(MB_EWRITE);
            return false;
        }
    } else if (!ReplaceFile(d, number, path, bytes)) {
        MB_FAIL(MB_EWRITE);
        return false;
    }
    if (!IsListed(d, number)) {
        d.numbers.insert(d.numbers.begin(), number);
        SyncAreaCounts(area);
    }
    d.highWaterChanged = 0;
    return true;
}

void FreeArea(MbArea* area)
{
    MbUnregisterArea(area);
    delete Dir(area);
    area->state = nullptr;
    area->signature = 0;
    delete area;
}

int16_t CloseArea(MbArea* area)
{
    if (MbCheckArea(area) != 0)
        return -1;
    DirState& d = *Dir(area);
    if (d.openMessages != 0) {
        MB_FAIL(MB_EOPENMSGS);
        return -1;
    }
    if (d.highWaterChanged && !WriteMarker(area))
        return -1;  // The handle stays open; the caller may try again.
    FreeArea(area);
    MbOk();
    return 0;
}

// The file number for `number` as OpenMessage and DeleteMessage take it; 0 with error 5 when
// a special value has nothing to point at.
uint32_t ResolveNumber(MbArea* area, uint32_t number)
{
    const DirState& d = *Dir(area);
    if (number >= 1 && number <= d.numbers.size())
        return d.numbers[number - 1];
    if (number == kMbCurrent)
        return area->current;
    if (number == kMbPrevious) {
        auto it = std::lower_bound(d.numbers.begin(), d.numbers.end(), area->current);
        if (it == d.numbers.begin()) {
            MB_FAIL(MB_ENOTFOUND);
            return 0;
        }
        return *(it - 1);
    }
    if (number == kMbNext) {
        auto it = std::upper_bound(d.numbers.begin(), d.numbers.end(), area->current);
        if (it == d.numbers.end()) {
            MB_FAIL(MB_ENOTFOUND);
            return 0;
        }
        return *it;
    }
    return number;
}

// The number a new message gets when nothing is in its way: highest + 1, and 2 in an echomail
// area without messages (1.msg is left for the high-water marker).
uint32_t FirstFreeNumber(const MbArea* area)
{
    return area->kind == 1 && area->highest == 0 ? 2 : area->highest + 1;
}

MbMessage* OpenMessage(MbArea* area, uint16_t mode, uint32_t number)
{
    if (MbCheckArea(area) != 0)
        return nullptr;
    if (mode > kMsgReadWrite) {
        MB_FAIL(MB_EBADARG);
        return nullptr;
    }
    DirState& d = *Dir(area);
    MbMessage* msg = nullptr;
    MsgState* state = nullptr;
    try {
        uint32_t fileNumber = 0;
        if (!(mode == kMsgCreate && number == 0)) {
            fileNumber = ResolveNumber(area, number);
            if (fileNumber == 0) {
                MB_FAIL(MB_ENOTFOUND);
                return nullptr;
            }
            if (mode != kMsgCreate && !IsListed(d, fileNumber)) {
                MB_FAIL(MB_ENOTFOUND);
                return nullptr;
            }
            if (fileNumber > kMaxFileNumber) {
                MB_FAIL(MB_ENOTFOUND);
                return nullptr;
            }
        }

        // Everything that can run out of memory happens before the file is touched, so a failed
        // open leaves the list as it was.
        state = new MsgState;
        msg = new MbMessage;
        d.numbers.reserve(d.numbers.size() + 1);

        if (mode == kMsgCreate && number == 0) {
            // Written aside and published under a free number when whole (see "New messages").
            fileNumber = FirstFreeNumber(area);
            if (fileNumber <= kMaxFileNumber) {
                state->target = Target::Pending;
                state->isNew = true;
                state->tempPath = TempPath(d, fileNumber);
                state->fd = platform::OpenFileExact(state->tempPath, platform::FileMode::CreateNew);
            }
            if (state->fd < 0) {
                if (fileNumber > kMaxFileNumber)
                    MB_FAIL(MB_ENOTFOUND);
                else
                    MB_FAIL_SYS(MB_EWRITE, errno);
                delete state;
                delete msg;
                return nullptr;
            }
        } else if (mode == kMsgCreate) {
            // A listed file is known by its listed name; any other is looked up ignoring case,
            // so that 7.MSG is replaced rather than joined by a 7.msg.
            const std::string path = IsListed(d, fileNumber)
                ? MessagePath(d, fileNumber)
                : platform::ResolvePath(MessagePath(d, fileNumber));
            state->fd = platform::OpenFileExact(path, platform::FileMode::CreateNew);
            if (state->fd < 0 && errno == EEXIST) {
                // A replacement: the new version is written aside and put in place when whole.
                state->target = Target::Pending;
                state->finalPath = path;
                state->tempPath = TempPath(d, fileNumber);
                state->fd = platform::OpenFileExact(state->tempPath, platform::FileMode::CreateNew);
            }
            if (state->fd < 0) {
                MB_FAIL(MB_EDAMAGED);
                delete state;
                delete msg;
                return nullptr;
            }
        } else {
            platform::FileMode fm = mode == kMsgRead ? platform::FileMode::Read
                : mode == kMsgWrite                  ? platform::FileMode::Write
                                                     : platform::FileMode::ReadWrite;
            const std::string path = MessagePath(d, fileNumber);
            state->fd = platform::OpenFileExact(path, fm);
            if (state->fd < 0 && errno == ENOENT)
                state->fd = platform::OpenFile(path, fm);  // renamed in letter case meanwhile
            if (state->fd < 0) {
                MB_FAIL(MB_ENOTFOUND);
                delete state;
                delete msg;
                return nullptr;
            }
        }
        state->mode = mode;
        state->number = fileNumber;
        if (mode == kMsgCreate && !IsListed(d, fileNumber)) {
            d.numbers.insert(std::upper_bound(d.numbers.begin(), d.numbers.end(), fileNumber),
                             fileNumber);
            SyncAreaCounts(area);
        }
        area->current = fileNumber;
        ++d.openMessages;

        msg->area = area;
        msg->signature = kMbMessageSignature;
        msg->state = state;
        MbRegisterMessage(msg);
    } catch (const std::bad_alloc&) {
        if (state && state->fd >= 0) {
            platform::CloseFile(state->fd);
            if (state->target == Target::Pending)
                platform::RemoveFile(state->tempPath);
        }
        delete state;
        delete msg;
        MB_FAIL(MB_ENOMEM);
        return nullptr;
    }
    MbOk();
    return msg;
}

int16_t CloseMessage(MbMessage* msg)
{
    if (MbCheckMessage(msg) != 0)
        return -1;
    MsgState* m = Msg(msg);
    DirState& d = *Dir(msg->area);
    if (d.openMessages > 0)
        --d.openMessages;
    // A replacement whose text never reached its announced length is put in place now; one that
    // was never written, or whose last writes failed, is dropped and the old message stands.
    bool committed = true;
    if (m->target == Target::Pending) {
        if (m->wrote && !m->broken) {
            committed = m->isNew ? Publish(msg->area, *m) : Commit(*m);
        } else {
            platform::RemoveFile(m->tempPath);
            // A new message that was never whole leaves nothing behind, not even its number.
            if (m->isNew && !platform::ExistsAsSpelt(d.dir + CanonicalName(m->number))) {
                std::erase(d.numbers, m->number);
                SyncAreaCounts(msg->area);
            }
        }
    }
    platform::CloseFile(m->fd);
    MbUnregisterMessage(msg);
    delete m;
    msg->state = nullptr;
    msg->signature = 0;
    delete msg;
    if (!committed) {
        MB_FAIL(MB_EWRITE);
        return -1;
    }
    MbOk();
    return 0;
}

uint32_t ReadMessage(MbMessage* msg, MbHeader* header, uint32_t offset, uint32_t textBytes,
                     char* text, uint32_t ctrlBytes, char* ctrl)
{
    if (MbCheckMessage(msg) != 0)
        return kUnknown;
    MsgState& m = *Msg(msg);
    if (!CanRead(m)) {
        MB_FAIL(MB_EMODE);
        return kUnknown;
    }
    try {
        if (!Load(m))
            return kUnknown;
        if (header) {
            if (m.head.size() < kHeaderSize) {
                MB_FAIL(MB_EDAMAGED);
                return kUnknown;
            }
            HeaderFromDisk(reinterpret_cast<const unsigned char*>(m.head.data()), *header);
        }
        if (!EnsureControl(m))
            return kUnknown;

        uint32_t count = 0;
        if (text && textBytes > 0) {
            ssize_t n = ReadStored(m, uint64_t(kHeaderSize) + m.textStart + offset, text, textBytes);
            if (n < 0) {
                MB_FAIL(MB_EDAMAGED);
                return kUnknown;
            }
            count = uint32_t(n);
            text[count] = '\0';
            m.textPos = offset + count;
        }
        if (header && !m.ctrl.empty())
            AddressesFromControl(m.ctrl, *header);
        if (ctrl && ctrlBytes > 0) {
            size_t n = std::min<size_t>(ctrlBytes, m.ctrl.size());
            std::memcpy(ctrl, m.ctrl.data(), n);
            ctrl[n] = '\0';
        }
        MbOk();
        return count;
    } catch (const std::bad_alloc&) {
        MB_FAIL(MB_ENOMEM);
        return kUnknown;
    }
}

// The addressing kludges a netmail message needs and the caller's control string lacks.
std::string AddressingKludges(const MbHeader& h, std::string_view given)
{
    std::string out;
    char line[80];
    const TFidoAddr& o = h.origAddr;
    const TFidoAddr& t = h.destAddr;
    if ((o.zone != MbDefaultZone || t.zone != MbDefaultZone)
        && given.find("\x01INTL") == std::string_view::npos) {
        std::snprintf(line, sizeof line, "\x01INTL %hu:%hu/%hu %hu:%hu/%hu\r", t.zone, t.net, t.node,
                      o.zone, o.net, o.node);
        out += line;
    }
    if (o.point != 0 && given.find("\x01" "FMPT") == std::string_view::npos) {
        std::snprintf(line, sizeof line, "\x01" "FMPT %hu\r", o.point);
        out += line;
    }
    if (t.point != 0 && given.find("\x01TOPT") == std::string_view::npos) {
        std::snprintf(line, sizeof line, "\x01TOPT %hu\r", t.point);
        out += line;
    }
    return out;
}

// Gathers the bytes of one WriteMessage call and writes each run of adjacent bytes with one
// system call.
class Gather {
public:
    explicit Gather(int fd) : m_fd(fd) {}
    void Put(uint64_t offset, const char* data, size_t n)
    {
        if (!m_bytes.empty() && offset != m_start + m_bytes.size())
            m_ok = Flush() && m_ok;
        if (m_bytes.empty())
            m_start = offset;
        m_bytes.append(data, n);
    }
    /// Writes what is gathered; false when this or an earlier write failed.
    bool Flush()
    {
        if (!m_bytes.empty() && m_ok)
            m_ok = platform::WriteAt(m_fd, m_start, m_bytes.data(), m_bytes.size());
        m_bytes.clear();
        return m_ok;
    }

private:
    int m_fd;
    uint64_t m_start = 0;
    std::string m_bytes;
    bool m_ok = true;
};

int16_t WriteMessage(MbMessage* msg, uint16_t append, const MbHeader* header, const char* text,
                     uint32_t textLen, uint32_t totalLen, uint32_t ctrlLen, const char* ctrl)
{
    if (MbCheckMessage(msg) != 0)
        return -1;
    MsgState& m = *Msg(msg);
    MbArea* area = msg->area;
    if (!CanWrite(m)) {
        MB_FAIL(MB_EMODE);
        return -1;
    }
    if (m.target == Target::Lost) {
        MB_FAIL(MB_EWRITE);
        return -1;
    }
    // The header's stamp bytes on disk, for a rewrite in place (KeepForeignStampBytes).
    unsigned char diskStamps[kHeaderSize];
    bool haveDiskStamps = false;
    if (header && m.target == Target::InPlace) {
        if (m.loaded && m.head.size() >= kHeaderSize) {
            std::memcpy(diskStamps, m.head.data(), kHeaderSize);
            haveDiskStamps = true;
        } else if (CanRead(m)) {
            haveDiskStamps = platform::PreadAt(m.fd, 0, diskStamps, kHeaderSize) == ssize_t(kHeaderSize);
        }
    }
    // What was read before no longer describes the file.
    const bool wasExtracted = m.extracted;
    m.loaded = false;
    m.atStart = false;
    m.extracted = false;
    m.ctrl.clear();
    m.textStart = 0;
    auto fail = [&m]() -> int16_t {
        m.broken = true;
        MB_FAIL(MB_EWRITE);
        return -1;
    };
    try {
        // The caller's control string: at most ctrlLen bytes, up to its NUL.
        std::string_view given;
        if (ctrl && ctrlLen > 0)
            given = std::string_view(ctrl, strnlen(ctrl, ctrlLen));
        const bool hasCtrl = ctrl && ctrlLen > 0;
        const bool hasText = text != nullptr;

        Gather out(m.fd);
        uint64_t pos = kHeaderSize + m.kludgeWritten;
        bool wroteBody = false;
        if (header) {
            unsigned char b[kHeaderSize];
            HeaderToDisk(*header, b);
            if (haveDiskStamps)
                KeepForeignStampBytes(diskStamps, b);
            out.Put(0, reinterpret_cast<const char*>(b), sizeof b);
            // Addressing kludges go in front of the text only when this call writes that text
            // (or the message has none yet): a header-only rewrite must not overwrite the body.
            const int64_t size = platform::FileSize(m.fd);
            const bool bodyFollows = hasText || hasCtrl || size <= int64_t(kHeaderSize);
            const bool ctrlUnknown = !wasExtracted || m.ctrlLen == 0 || m.ctrlLen == kUnknown;
            if (!append && bodyFollows && ctrlUnknown && m.kludgeWritten == 0 && area->kind == 0) {
                std::string k = AddressingKludges(*header, given);
                if (!k.empty()) {
                    out.Put(kHeaderSize, k.data(), k.size());
                    m.kludgeWritten = uint16_t(k.size());
                    wroteBody = true;
                }
                pos = kHeaderSize + m.kludgeWritten;
            }
        }
        if (hasCtrl) {
            std::string lines = ControlToKludges(given);
            out.Put(pos, lines.data(), lines.size());
            pos += lines.size();
            wroteBody = true;
        }
        if (append) {
            if (!out.Flush())
                return fail();
            int64_t end = platform::FileSize(m.fd);
            if (end < 0)
                return fail();
            // Text written in pieces: the next piece replaces the NUL that ended the last one.
            if (m.addedNul && end > int64_t(kHeaderSize))
                --end;
            pos = uint64_t(std::max<int64_t>(end, kHeaderSize));
        }
        if (hasText) {
            out.Put(pos, text, textLen);
            pos += textLen;
            m.addedNul = textLen == 0 || text[textLen - 1] != '\0';
            if (m.addedNul) {
                out.Put(pos, "", 1);
                ++pos;
            }
            wroteBody = true;
        }
        if (!out.Flush())
            return fail();
        // A shorter rewrite leaves no tail of the old text behind.
        if (wroteBody && !append && platform::FileSize(m.fd) != int64_t(pos)
            && !platform::TruncateFile(m.fd, pos))
            return fail();

        if (hasText)
            m.textWritten = append ? m.textWritten + textLen : textLen;
        if (m.target == Target::Pending) {
            m.wrote = true;
            // A write from the start with header and text makes the temporary file whole again.
            if (header && hasText && !append)
                m.broken = false;
            if (!m.broken && hasText && m.textWritten >= totalLen && !(m.isNew ? Publish(area, m) : Commit(m))) {
                MB_FAIL(MB_EWRITE);
                return -1;
            }
        }
        MbOk();
        return 0;
    } catch (const std::bad_alloc&) {
        m.broken = true;
        MB_FAIL(MB_ENOMEM);
        return -1;
    }
}

uint32_t QueryHighWater(MbArea* area);

int16_t DeleteMessage(MbArea* area, uint32_t number)
{
    if (MbCheckArea(area) != 0)
        return -1;
    DirState& d = *Dir(area);
    uint32_t fileNumber = ResolveNumber(area, number);
    if (fileNumber == 0 || !IsListed(d, fileNumber)) {
        MB_FAIL(MB_ENOTFOUND);
        return -1;
    }
    // The mark is read before the file goes: the file may be the marker itself.
    if (area->highWater == kUnknown)
        QueryHighWater(area);
    // The file goes first: when it cannot be removed the list still tells the truth.
    if (!platform::RemoveFile(MessagePath(d, fileNumber))) {
        MB_FAIL(MB_ENOTFOUND);
        return -1;
    }
    d.numbers.erase(std::lower_bound(d.numbers.begin(), d.numbers.end(), fileNumber));
    d.spelling.erase(fileNumber);
    SyncAreaCounts(area);
    // The messages at or below the mark were scanned and stay so; only a mark past the highest
    // file left comes down to it, so that the next message written under a freed number is
    // scanned.
    if (area->highWater != kUnknown && area->highWater > area->highest) {
        area->highWater = area->highest;
        d.highWaterChanged = 1;
    }
    MbOk();
    return 0;
}

int16_t LockBase(MbArea* area)
{
    if (MbCheckArea(area) != 0)
        return -1;
    MbOk();
    return 0;
}

int16_t UnlockBase(MbArea* area)
{
    if (MbCheckArea(area) != 0)
        return -1;
    MbOk();
    return 0;
}

int16_t SeekText(MbMessage* msg, uint32_t offset)
{
    if (MbCheckMessage(msg) != 0)
        return -1;
    Msg(msg)->textPos = offset;
    MbOk();
    return 0;
}

uint32_t TellText(MbMessage* msg)
{
    if (MbCheckMessage(msg) != 0)
        return kUnknown;
    MbOk();
    return Msg(msg)->textPos;
}

uint32_t NumberToId(MbArea* area, uint32_t number)
{
    if (MbCheckArea(area) != 0)
        return kUnknown;
    const DirState& d = *Dir(area);
    if (number < 1 || number > d.numbers.size()) {
        MB_FAIL(MB_ENOTFOUND);
        return kUnknown;
    }
    MbOk();
    return d.numbers[number - 1];
}

uint32_t IdToNumber(MbArea* area, uint32_t id, uint16_t mode)
{
    if (MbCheckArea(area) != 0)
        return 0;
    const std::vector<uint32_t>& list = Dir(area)->numbers;
    size_t index = list.size();  // not found
    if (mode == kIdExact) {
        auto it = std::lower_bound(list.begin(), list.end(), id);
        if (it != list.end() && *it == id)
            index = size_t(it - list.begin());
    } else if (mode == kIdFollowing) {
        auto it = std::lower_bound(list.begin(), list.end(), id);
        index = size_t(it - list.begin());
    } else if (mode == kIdPreceding) {
        auto it = std::upper_bound(list.begin(), list.end(), id);
        if (it != list.begin())
            index = size_t(it - list.begin()) - 1;
    } else {
        MB_FAIL(MB_EBADARG);
        return 0;
    }
    if (index >= list.size()) {
        MB_FAIL(MB_ENOTFOUND);
        return 0;
    }
    MbOk();
    return uint32_t(index + 1);
}

uint32_t QueryHighWater(MbArea* area)
{
    if (MbCheckArea(area) != 0)
        return kUnknown;
    if (area->highWater == kUnknown) {
        uint32_t mark = 0;
        const DirState& d = *Dir(area);
        if (!d.numbers.empty()) {
            const std::string path = MessagePath(d, d.numbers.front());
            int fd = platform::OpenFile(path, platform::FileMode::Read);
            if (fd >= 0) {
                unsigned char b[kHeaderSize];
                if (platform::ReadAt(fd, 0, b, sizeof b) == ssize_t(kHeaderSize)
                    && std::memcmp(b + kOffFrom, kMarkerName, sizeof kMarkerName) == 0)
                    mark = Get16LE(b + kOffReplyTo);
                platform::CloseFile(fd);
            }
        }
        area->highWater = mark;
    }
    MbOk();
    return area->highWater;
}

int16_t StoreHighWater(MbArea* area, uint32_t number)
{
    if (MbCheckArea(area) != 0)
        return -1;
    if (number != area->highWater)
        Dir(area)->highWaterChanged = 1;
    area->highWater = number;
    MbOk();
    return 0;
}

// The readable message behind a length query, with its kludge lines taken from the file; null
// (error set) when the handle is bad, not readable, or the file cannot be read.
MsgState* MessageForLengths(MbMessage* msg)
{
    if (MbCheckMessage(msg) != 0)
        return nullptr;
    MsgState& m = *Msg(msg);
    if (!CanRead(m)) {
        MB_FAIL(MB_EMODE);
        return nullptr;
    }
    try {
        if (!EnsureControl(m))
            return nullptr;
    } catch (const std::bad_alloc&) {
        MB_FAIL(MB_ENOMEM);
        return nullptr;
    }
    return &m;
}

uint32_t TextLength(MbMessage* msg)
{
    MsgState* state = MessageForLengths(msg);
    if (!state)
        return 0;
    MsgState& m = *state;
    uint64_t stored = m.size > kHeaderSize ? m.size - kHeaderSize : 0;
    MbOk();
    return stored > m.textStart ? uint32_t(std::min<uint64_t>(stored - m.textStart, kUnknown - 1)) : 0;
}

uint32_t ControlLength(MbMessage* msg)
{
    MsgState* state = MessageForLengths(msg);
    if (!state)
        return 0;
    MsgState& m = *state;
    MbOk();
    return m.ctrlLen;
}

uint32_t NextId(MbArea* area)
{
    if (MbCheckArea(area) != 0)
        return 0;
    if (!area->locked) {
        MB_FAIL(MB_ENOLOCK);
        return 0;
    }
    MbOk();
    return area->highest + 1;
}

uint32_t NameHash(MbArea* area, uint32_t number)
{
    if (MbCheckArea(area) != 0)
        return 0;
    MbMessage* msg = OpenMessage(area, kMsgRead, number);
    if (!msg)
        return 0;
    MbHeader h;
    uint32_t r = ReadMessage(msg, &h, 0, 0, nullptr, 0, nullptr);
    uint16_t err = MbLastError;
    CloseMessage(msg);
    if (r == kUnknown) {
        MbLastError = err;
        return 0;
    }
    uint32_t hash = MbToNameHash(h.toName);
    if (h.attributes & kAttrRcd)
        hash |= 0x80000000u;
    MbOk();
    return hash;
}

constexpr MbAreaOps kMsgDirOps = {
    CloseArea,   OpenMessage,    CloseMessage,   ReadMessage, WriteMessage, DeleteMessage,
    LockBase,    UnlockBase,     SeekText,       TellText,    NumberToId,   IdToNumber,
    QueryHighWater, StoreHighWater, TextLength, ControlLength, NextId,     NameHash,
};

}  // namespace

MbArea* MsgDirOpenArea(const char* path, uint16_t mode, uint16_t flags)
{
    if (!path || !*path) {
        MB_FAIL(MB_EBADARG);  // An empty path would become the root directory.
        return nullptr;
    }
    if (mode > kMbModeOpenOrCreate) {
        MB_FAIL(MB_EBADARG);
        return nullptr;
    }
    std::string dir = path;
    if (dir.back() != '/')
        dir += '/';
    if (dir.size() > kMaxDirLength) {
        MB_FAIL(MB_EBADARG);
        return nullptr;
    }
    if (!platform::DirectoryExists(dir)) {
        // Only the area's own folder is made, inside a folder that exists: a path written for
        // another system ("K:/POST/...") or on a disk not mounted must not grow a tree of its own.
        const std::string parent = platform::DirectoryOf(dir.substr(0, dir.size() - 1));
        if (mode == kMbModeOpen || !platform::DirectoryExists(parent.empty() ? "." : parent)
            || !platform::MakeDirectories(dir)) {
            MB_FAIL_SYS(MB_ENOTFOUND, mode == kMbModeOpen ? 0 : errno);
            return nullptr;
        }
    }
    MbArea* area = nullptr;
    DirState* d = nullptr;
    try {
        // Keep the directory as it is spelt on disk, so that new files land in it even when the
        // caller's spelling differs in letter case.
        std::string resolved = platform::ResolvePath(dir.substr(0, dir.size() - 1));
        if (resolved.empty() || resolved.back() != '/')
            resolved += '/';
        d = new DirState;
        d->dir = resolved.size() <= kMaxDirLength ? std::move(resolved) : std::move(dir);
        area = new MbArea;
        area->state = d;
        Scan(area);
    } catch (const std::bad_alloc&) {
        delete d;
        delete area;
        MB_FAIL(MB_ENOMEM);
        return nullptr;
    }
    area->signature = kMbAreaSignature;
    area->type = 0;
    area->current = 0;
    area->highWater = kUnknown;
    area->locked = 0;
    area->kind = (flags & kMbOpenEcho) ? 1 : 0;
    // A folder we may not write into (another user's, read-only media) is read, never written.
    area->readOnly = platform::DirectoryWritable(d->dir) ? 0 : 1;
    area->ops = kMsgDirOps;
    MbRegisterArea(area);
    MbOk();
    return area;
}
