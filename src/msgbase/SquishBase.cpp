// The Squish message base: a data file <base>.sqd holding a base header and a chain of frames, one
// message per frame, and an index file <base>.sqi with one record per message. This file carries
// out the whole operation table for it and keeps the process-wide list of open Squish areas that
// the exit hook closes.

/*
** NOTES ON THE DESIGN OF THE SQUISH BASE
**
** Layout (all integers little-endian, records packed; stored on disk, never change an offset).
**
**   .sqd  base header, 256 bytes at offset 0:
**       0  u16  length of this header (256; 256..1023 accepted)
**       2  u16  reserved (kept as read)
**       4  u32  number of messages
**       8  u32  highest message (always equal to the number)
**      12  u32  skip count: messages at the start the size limit never removes
**      16  u32  high-water mark, as a unique id
**      20  u32  next unique id to hand out
**      24  80   base name given at creation, NUL-terminated
**     104  u32  first message frame        108  u32  last message frame
**     112  u32  first free frame           116  u32  last free frame
**     120  u32  end of the frame area (where a new frame starts)
**     124  u32  maximum number of messages (0: no limit)
**     128  u16  days to keep messages (kept, not acted on)
**     130  u16  size of a frame header (28)
**     132  124  reserved (kept as read)
**
**   .sqd  frame = 28-byte frame header + frame length bytes:
**       0  u32  signature 0xAFAE4453
**       4  u32  next frame in its chain (0: none)
**       8  u32  previous frame in its chain (0: none)
**      12  u32  frame length: bytes available after the frame header
**      16  u32  message length: bytes used = 238 + control length + text length
**      20  u32  control length
**      24  u16  type: 0 message, 1 free, 3 being rewritten
**      26  u16  reserved
**     then the 238-byte message header (MbHeader field by field, see WriteMsgHeader), the control
**     information (^A fields) and the text.
**
**   .sqi  record k (from 1) belongs to message k, 12 bytes:
**       0  u32  frame offset     4  u32  unique id     8  u32  to-name hash (bit 31: Rcd)
**     A blank record is {0, 0xFFFFFFFF, 0xFFFFFFFF}.
**
** Locking with the tosser. Every change runs inside an "update": take the file lock (a write lock
** on byte 0 of .sqd, 50 non-blocking tries 100 ms apart), re-read the base header from disk, make
** the change, write the header back (only when it changed), drop the lock. The file lock is
** counted so that LockBase, an index load and an update can nest; byte 0 is unlocked when the
** count returns to 0. Updates do not nest: a second one on the same handle is refused (error 9).
**
** Creating a message. OpenMessage in mode 0 begins an update that the message handle owns and
** that lasts until its first WriteMessage has finished (or until CloseMessage, when nothing was
** written). The number, the unique id and the raised count are held in memory only; nothing of
** the new message is counted on disk before its frame is complete, and the base header written at
** the end of that update is what makes it visible to other programs. A replaced message is not
** touched when it is opened: its frame stays a readable message frame, and its index record keeps
** pointing at it, until the new copy is complete in another frame.
**
** Order of writes of a new or replacing message (first WriteMessage in mode 0):
**   1. walk the free chain (reads only) and choose the frame: the first free frame large enough,
**      else a new frame at the end of the frame area (never the replaced message's own frame);
**   2. a free frame leaves the free chain (its neighbours' links, mended to what the walk saw);
**      when that changes the ends of the free chain, the base header is written at once with them
**      (count and next id as on disk), so the header never names a frame about to hold a message;
**   3. the message header, control information and text into that frame (and the last byte of
**      a new frame, so the file covers it);
**   4. the frame header (type 0, naming its neighbours): a complete frame no chain leads to yet;
**   5. the neighbours' links in the message chain (a new message follows the frame of the last
**      index record);
**   then for a new message:
**   6. the index record after the last one;
**   7. the base header (count, chain ends, end of frame area, next unique id): the commit.
**   and for a replacement:
**   6. the base header (end of frame area, chain ends; count unchanged);
**   7. the index record, now leading to the new frame: the commit for readers;
**   8. the old frame onto the free chain (its header typed free, then the last free frame's link);
**   9. the base header (free-chain ends).
** Deleting (and the size limit, for each message it removes):
**   1. the index: the later records move down and a blank record takes the last place, in one
**      write (a loaded index changes in memory and is written in step 3);
**   2. the message chain closes over the frame (still a message frame, now listed nowhere);
**   3. the base header with the lower count and the chain ends;
**   4. the frame onto the free chain;
**   5. the base header (free-chain ends).
** The size limit, applied when a new message is opened, commits its own base header at once, so a
** new message that fails afterwards never leaves a header that disagrees with the index.
** A failed write ends the update at once: the base header in memory goes back to what the disk
** holds (including a header written as a step of its own), nothing after the failure is written,
** and the lock is dropped. A writer stopped at any point leaves what a failed write leaves.
** Rewriting in place (modes 2 and 3) writes into the message's own frame and keeps its frame
** header: its lengths bound what is written, so a header-only rewrite leaves text and control
** information as they are, and anything that needs more room fails with error 12.
**
** What a stopped writer leaves, and how it is read:
**   - a delete stopped after step 1: the count on disk still includes a blank record at the end
**     of the index. Every read of the header drops blank records at the end of the count, so the
**     message is gone for readers and the counts agree; the next header written fixes the disk.
**   - a frame taken from or given to the free chain with one of its two links written: the free
**     chain walk follows the forward links and the next unlinking mends the back link; a free
**     frame the chain no longer reaches, or a message frame no index record names, is lost space.
**   - the message chain with one of a frame's two neighbour links written: readers go through the
**     index and do not notice; a delete of the neighbour whose link is stale is refused (error 2).
**
** The index in memory. LockBase, the size limit and IdToNumber load the records of all messages
** under the file lock, with the header re-read first so a count gone stale since opening never
** decides what is loaded or cut. While loaded, changes stay in memory until the next base header
** is written (or the last load is released): the changed records, and blanks over the places of
** removed ones, go out first in one write. Records only added past the end the file had when
** loaded may wait for the release (their places are blank on disk, so a reader's count stops
** before them). While loaded, the file lock is held, and the loaded records bound the count read
** from disk. Releasing the last load then cuts .sqi to the count, never below the count the header
** on disk holds. A release with nothing changed writes nothing.
**
** Reading. Without a loaded index, look-ups read 256 index records at a time and keep them until
** the index or the header changes, or an update begins. Opening a message reads its frame header,
** message header and control information (and, mostly, the whole text) in one read: the size is
** bounded by the next record's frame, as frames usually follow in index order. A reader going
** through the frames in file order is served from a window of .sqd, read 128 KiB at a time and
** forgotten with the records. A record read ahead is checked against its frame (a message frame
** with the record's unique id, where the header holds one); when it does not check, the record is
** read again.
** The handle keeps what was read at open; a write through it drops that.
**
** Invariants:
**   (1) Every header change is made under the file lock on a header freshly read from disk.
**   (2) An index record never points to a frame before that frame's header and content are on
**       disk, nor to a frame the header on disk does not cover; the base header is written after
**       the frames and records it counts; a frame becomes free only after no index record on
**       disk leads to it.
**   (3) Message frames form one chain in index order, linked in both directions; free frames
**       form a second chain; every frame lies inside [256, end of frame area). A link is only
**       written into a frame of the chain it belongs to (error 2 otherwise).
**   (4) A frame of type 3 is being rewritten by another program; readers refuse it (error 9).
**       This system never writes type 3.
**   (5) Nothing read from disk sizes an allocation unless bounded by the file's size: the index
**       is loaded only when .sqi holds at least count records, and chain walks are bounded by
**       the number of frame headers the frame area could hold.
**   (6) count = highest = number of index records in use; positions run 1..count. While a new
**       message is pending (opened, not yet written) the count already includes it, but its
**       record does not exist yet: look-ups stop one short. Blank records at the end of the
**       count on disk are not counted.
**   (7) A base opens only when its header validates and .sqi holds at least count records; an
**       existing .sqd is never created over or truncated unless a new base is asked for.
**   (8) Numbers come from the index: a message is found through its record, never through the
**       chain links.
**
** States of an area handle:
**
**      idle --LockBase--> index loaded (file lock held) --UnlockBase--> idle
**        |                                                     ^
**        +--OpenMessage(0)--> update owned by the new message --+-- first write done / close
**        |                                                     |
**        +--Write(2,3) / Delete / StoreHighWater / CloseMessage (take back): one-call update
*/

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "msgbase/Control.h"
#include "msgbase/MsgbaseInternal.h"
#include "msgbase/ReadWindow.h"
#include "platform/Bytes.h"
#include "platform/File.h"

using platform::Get16LE;
using platform::Get32LE;
using platform::Put16LE;
using platform::Put32LE;

namespace {

constexpr uint32_t kBaseHeaderSize = 256;
constexpr uint32_t kFrameHeaderSize = 28;
constexpr uint32_t kMsgHeaderSize = 238;
constexpr uint32_t kIndexRecordSize = 12;
constexpr uint32_t kFrameSignature = 0xAFAE4453;  // Stored on disk.
constexpr uint16_t kFrameMessage = 0;               // Frame types, stored on disk.
constexpr uint16_t kFrameFree = 1;
constexpr uint16_t kFrameUpdating = 3;
constexpr uint32_t kMaxMessages = 1000000;
constexpr size_t kMaxBaseNameLength = 115;
constexpr size_t kStoredNameLength = 79;
constexpr uint32_t kSegmentMax = 2730;              // 2730 * 12 = 32760 bytes
constexpr uint32_t kSegmentGrowth = 16;
constexpr uint32_t kIndexPreExtend = 64;
constexpr size_t kReadAhead = 4096;        // at most this much is read with a frame header at open
constexpr uint32_t kTailScanBlock = 256;   // index records read at a time when trimming blank ones
constexpr uint32_t kRecordsAhead = 256;    // index records read at a time for look-ups
// A reader going through the frames in file order is served from a window over .sqd, read 128 KiB
// at a time on its own thread, each stretch not running on starting on a file page; a read
// through the window is at most kWindowLead bytes.
constexpr size_t kWindowLead = 64 * 1024;
constexpr ReadWindow::Options kSquishWindow{128 * 1024, kWindowLead, true, false};
constexpr int kLockTries = 50;
constexpr auto kLockRetryDelay = std::chrono::milliseconds(100);

struct BaseHeader {
    uint16_t length = kBaseHeaderSize;
    uint16_t reserved = 0;
    uint32_t numMsg = 0;
    uint32_t highMsg = 0;
    uint32_t skipMsg = 0;
    uint32_t highWater = 0;
    uint32_t uid = 1;
    unsigned char name[80] = {};
    uint32_t beginFrame = 0;
    uint32_t lastFrame = 0;
    uint32_t freeFrame = 0;
    uint32_t lastFreeFrame = 0;
    uint32_t endFrame = kBaseHeaderSize;
    uint32_t maxMsg = 0;
    uint16_t keepDays = 0;
    uint16_t frameHeaderSize = kFrameHeaderSize;
    unsigned char tail[124] = {};

    bool operator==(const BaseHeader&) const = default;
};

struct FrameHeader {
    uint32_t signature = kFrameSignature;
    uint32_t next = 0;
    uint32_t prev = 0;
    uint32_t frameLength = 0;
    uint32_t msgLength = 0;
    uint32_t ctrlLength = 0;
    uint16_t type = kFrameMessage;
    uint16_t reserved = 0;
};

struct IndexRecord {
    uint32_t frame = 0;
    uint32_t uid = 0xFFFFFFFF;
    uint32_t hash = 0xFFFFFFFF;
};

void ParseBaseHeader(const unsigned char* p, BaseHeader& h)
{
    h.length = Get16LE(p + 0);
    h.reserved = Get16LE(p + 2);
    h.numMsg = Get32LE(p + 4);
    h.highMsg = Get32LE(p + 8);
    h.skipMsg = Get32LE(p + 12);
    h.highWater = Get32LE(p + 16);
    h.uid = Get32LE(p + 20);
    std::memcpy(h.name, p + 24, 80);
    h.beginFrame = Get32LE(p + 104);
    h.lastFrame = Get32LE(p + 108);
    h.freeFrame = Get32LE(p + 112);
    h.lastFreeFrame = Get32LE(p + 116);
    h.endFrame = Get32LE(p + 120);
    h.maxMsg = Get32LE(p + 124);
    h.keepDays = Get16LE(p + 128);
    h.frameHeaderSize = Get16LE(p + 130);
    std::memcpy(h.tail, p + 132, 124);
}

void SerializeBaseHeader(const BaseHeader& h, unsigned char* p)
{
    Put16LE(p + 0, h.length);
    Put16LE(p + 2, h.reserved);
    Put32LE(p + 4, h.numMsg);
    Put32LE(p + 8, h.highMsg);
    Put32LE(p + 12, h.skipMsg);
    Put32LE(p + 16, h.highWater);
    Put32LE(p + 20, h.uid);
    std::memcpy(p + 24, h.name, 80);
    Put32LE(p + 104, h.beginFrame);
    Put32LE(p + 108, h.lastFrame);
    Put32LE(p + 112, h.freeFrame);
    Put32LE(p + 116, h.lastFreeFrame);
    Put32LE(p + 120, h.endFrame);
    Put32LE(p + 124, h.maxMsg);
    Put16LE(p + 128, h.keepDays);
    Put16LE(p + 130, h.frameHeaderSize);
    std::memcpy(p + 132, h.tail, 124);
}

// The checks a header must pass before anything is read through it. The end of the frame area
// must also lie past the base header, or a new frame would be written over it.
bool BaseHeaderIsValid(const BaseHeader& h)
{
    const uint64_t nextUid = uint64_t(h.uid) + 1;
    return h.highMsg >= h.numMsg && nextUid >= h.numMsg && nextUid >= h.highMsg
        && h.numMsg <= kMaxMessages && h.numMsg == h.highMsg && h.length >= kBaseHeaderSize
        && h.length <= 1023 && h.endFrame >= kBaseHeaderSize && h.endFrame >= h.beginFrame
        && h.endFrame >= h.lastFrame && h.endFrame >= h.freeFrame && h.endFrame >= h.lastFreeFrame;
}

void ParseFrameHeader(const unsigned char* p, FrameHeader& f)
{
    f.signature = Get32LE(p + 0);
    f.next = Get32LE(p + 4);
    f.prev = Get32LE(p + 8);
    f.frameLength = Get32LE(p + 12);
    f.msgLength = Get32LE(p + 16);
    f.ctrlLength = Get32LE(p + 20);
    f.type = Get16LE(p + 24);
    f.reserved = Get16LE(p + 26);
}

void SerializeFrameHeader(const FrameHeader& f, unsigned char* p)
{
    Put32LE(p + 0, f.signature);
    Put32LE(p + 4, f.next);
    Put32LE(p + 8, f.prev);
    Put32LE(p + 12, f.frameLength);
    Put32LE(p + 16, f.msgLength);
    Put32LE(p + 20, f.ctrlLength);
    Put16LE(p + 24, f.type);
    Put16LE(p + 26, f.reserved);
}

void ParseIndexRecord(const unsigned char* p, IndexRecord& r)
{
    r.frame = Get32LE(p + 0);
    r.uid = Get32LE(p + 4);
    r.hash = Get32LE(p + 8);
}

void SerializeIndexRecord(const IndexRecord& r, unsigned char* p)
{
    Put32LE(p + 0, r.frame);
    Put32LE(p + 4, r.uid);
    Put32LE(p + 8, r.hash);
}

void CopyString(char* dst, const unsigned char* src, size_t size)
{
    std::memcpy(dst, src, size);
    dst[size - 1] = '\0';  // a full field on disk must not run into the next one in memory
}

void PutAddr(unsigned char* p, const TFidoAddr& a)
{
    Put16LE(p + 0, a.zone);
    Put16LE(p + 2, a.net);
    Put16LE(p + 4, a.node);
    Put16LE(p + 6, a.point);
}

TFidoAddr GetAddr(const unsigned char* p)
{
    TFidoAddr a;
    a.zone = Get16LE(p + 0);
    a.net = Get16LE(p + 2);
    a.node = Get16LE(p + 4);
    a.point = Get16LE(p + 6);
    return a;
}

// The 238-byte message header: MbHeader field by field.
void WriteMsgHeader(const MbHeader& h, unsigned char* p)
{
    Put32LE(p + 0, h.attributes);
    std::memcpy(p + 4, h.fromName, 36);
    std::memcpy(p + 40, h.toName, 36);
    std::memcpy(p + 76, h.subject, 72);
    PutAddr(p + 148, h.origAddr);
    PutAddr(p + 156, h.destAddr);
    Put16LE(p + 164, h.written.date);
    Put16LE(p + 166, h.written.time);
    Put16LE(p + 168, h.arrived.date);
    Put16LE(p + 170, h.arrived.time);
    Put16LE(p + 172, uint16_t(h.utcOffset));
    Put32LE(p + 174, h.replyTo);
    for (int i = 0; i < 9; ++i)
        Put32LE(p + 178 + 4 * i, h.replies[i]);
    Put32LE(p + 214, h.uniqueId);
    std::memcpy(p + 218, h.asciiDate, 20);
}

void ReadMsgHeader(const unsigned char* p, MbHeader& h)
{
    h.attributes = Get32LE(p + 0);
    CopyString(h.fromName, p + 4, 36);
    CopyString(h.toName, p + 40, 36);
    CopyString(h.subject, p + 76, 72);
    h.origAddr = GetAddr(p + 148);
    h.destAddr = GetAddr(p + 156);
    h.written.date = Get16LE(p + 164);
    h.written.time = Get16LE(p + 166);
    h.arrived.date = Get16LE(p + 168);
    h.arrived.time = Get16LE(p + 170);
    h.utcOffset = int16_t(Get16LE(p + 172));
    h.replyTo = Get32LE(p + 174);
    for (int i = 0; i < 9; ++i)
        h.replies[i] = Get32LE(p + 178 + 4 * i);
    h.uniqueId = Get32LE(p + 214);
    CopyString(h.asciiDate, p + 218, 20);
}

uint32_t IndexHash(const MbHeader& h)
{
    uint32_t hash = MbToNameHash(h.toName);
    if (h.attributes & kAttrRcd)
        hash |= 0x80000000u;
    return hash;
}

// The index in memory, in segments of at most 2730 records. Positions are 1-based.
class SquishIndex {
public:
    int loads = 0;
    uint32_t lowChanged = 0;   // lowest record changed since loading (0: none)
    uint32_t highChanged = 0;
    uint32_t fileRecords = 0;  // records the file is known to hold
    uint32_t loadedFileRecords = 0;  // records the file held when loaded (later places are blank)
    bool touched = false;      // changed since loading (the file is cut to the count on release)

    bool Loaded() const { return loads > 0; }
    uint32_t Count() const
    {
        uint32_t n = 0;
        for (const auto& s : m_segments)
            n += uint32_t(s.records.size());
        return n;
    }
    IndexRecord* At(uint32_t n)
    {
        if (n == 0)
            return nullptr;
        for (auto& s : m_segments) {
            if (n <= s.records.size())
                return &s.records[n - 1];
            n -= uint32_t(s.records.size());
        }
        return nullptr;
    }
    void AddLoadedSegment(std::vector<IndexRecord> records, uint32_t capacity)
    {
        records.reserve(capacity);
        m_segments.push_back({capacity, std::move(records)});
    }
    void Append(const IndexRecord& r)
    {
        if (m_segments.empty() || (m_segments.back().records.size() >= m_segments.back().capacity
                                   && m_segments.back().capacity >= kSegmentMax)) {
            m_segments.push_back({kSegmentGrowth, {}});
            m_segments.back().records.reserve(kSegmentGrowth);
        } else if (m_segments.back().records.size() >= m_segments.back().capacity) {
            m_segments.back().capacity = std::min(m_segments.back().capacity + kSegmentGrowth, kSegmentMax);
            m_segments.back().records.reserve(m_segments.back().capacity);
        }
        m_segments.back().records.push_back(r);
    }
    void Remove(uint32_t n)
    {
        for (size_t i = 0; i < m_segments.size(); ++i) {
            auto& recs = m_segments[i].records;
            if (n <= recs.size()) {
                recs.erase(recs.begin() + (n - 1));
                if (recs.empty())
                    m_segments.erase(m_segments.begin() + long(i));
                return;
            }
            n -= uint32_t(recs.size());
        }
    }
    void Truncate(uint32_t n)
    {
        uint32_t count = Count();
        while (count > n) {
            Remove(count);
            --count;
        }
    }
    void MarkChanged(uint32_t from, uint32_t to)
    {
        if (lowChanged == 0 || from < lowChanged)
            lowChanged = from;
        highChanged = std::max(highChanged, to);
        touched = true;
    }
    bool Dirty() const { return lowChanged != 0; }
    void Clear()
    {
        m_segments.clear();
        loads = 0;
        lowChanged = highChanged = 0;
        fileRecords = loadedFileRecords = 0;
        touched = false;
    }

private:
    struct Segment {
        uint32_t capacity;
        std::vector<IndexRecord> records;
    };
    std::vector<Segment> m_segments;
};

// Bytes of a frame read together with its header: the header first, then what follows it. The
// buffer may be a window over several frames, shared with other handles.
struct ReadAhead {
    WindowBuffer buffer;
    const unsigned char* data = nullptr;
    size_t size = 0;
};

struct SquishMsg;

struct SquishArea {
    MbArea* area = nullptr;
    std::string sqdPath;
    std::string sqiPath;
    int sqd = -1;
    int sqi = -1;
    bool readOnly = false;    // the files were opened for reading only
    BaseHeader hdr;
    BaseHeader snapshot;      // the header as on disk when the open update began (or was last written)
    uint32_t diskCount = 0;   // the count the header on disk holds, blank records at its end included
    std::vector<IndexRecord> records;  // index records read ahead while the index is not loaded
    uint32_t recordsFirst = 0;         // the position of records[0]
    ReadWindow window{kSquishWindow};  // .sqd bytes read ahead for frames read in file order
    bool updating = false;
    uint64_t sqdSizeAtBegin = 0;       // the size of .sqd when the open update began
    MbMessage* updateOwner = nullptr;  // the mode-0 message whose first write ends the update
    int fileLocks = 0;
    int baseLocks = 0;        // LockBase count
    SquishIndex index;
    std::vector<MbMessage*> messages;
    // The state and the handle of the last message closed, taken by the next one opened: a
    // reader going through the base allocates nothing per message.
    std::unique_ptr<SquishMsg> spare;
    std::unique_ptr<MbMessage> spareHandle;
};

struct SquishMsg {
    uint32_t position = 0;
    uint16_t mode = 0;
    uint32_t frame = 0;        // the frame opened (modes 1-3) or replaced (mode 0)
    FrameHeader fh;
    ReadAhead body;            // the frame's first bytes, read at open (with its header)
    uint32_t newFrame = 0;     // the frame written to (0 before the first write)
    FrameHeader nfh;
    uint32_t uid = 0;
    uint32_t textPos = 0;
    uint32_t textWritten = 0;
    bool written = false;
    bool isNew = false;        // mode 0 creating a message at count + 1
    bool replacing = false;    // mode 0 replacing the message at `position`
    bool failed = false;       // its creating update was abandoned after a failure
};

std::vector<MbArea*>& OpenSquishAreas()
{
    // Never destroyed: the exit hook runs after the destructors of function-local statics.
    static auto* list = new std::vector<MbArea*>;
    return *list;
}

// Guards the list: a worker thread closes the area it read while another thread opens one.
std::mutex& OpenSquishAreasLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

SquishArea* StateOf(MbArea* area) { return static_cast<SquishArea*>(area->state); }
SquishMsg* StateOf(MbMessage* msg) { return static_cast<SquishMsg*>(msg->state); }

// Index records in use: the count, less a new message whose record is not written yet.
uint32_t RecordsInUse(const SquishArea* st)
{
    if (st->updateOwner) {
        const auto* m = static_cast<const SquishMsg*>(st->updateOwner->state);
        if (m->isNew && !m->written)
            return st->hdr.numMsg - 1;
    }
    return st->hdr.numMsg;
}

void SyncAreaFields(SquishArea* st)
{
    st->area->count = st->hdr.numMsg;
    st->area->highest = st->hdr.highMsg;
    st->area->highWater = st->hdr.highWater;
    if (st->area->current > st->area->count)
        st->area->current = st->area->count;
}

// Forgets the index records read ahead; look-ups then read the index file again.
void ForgetCachedRecords(SquishArea* st)
{
    st->records.clear();
    st->recordsFirst = 0;
    st->window.Reset();
}

// ---- raw file access ---------------------------------------------------------------------------

bool ReadExactly(int fd, uint64_t offset, void* buf, size_t n)
{
    if (platform::PreadAt(fd, offset, buf, n) != ssize_t(n)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    return true;
}

bool WriteExactly(int fd, uint64_t offset, const void* buf, size_t n)
{
    if (!platform::WriteAt(fd, offset, buf, n)) {
        MB_FAIL(MB_EWRITE);
        return false;
    }
    return true;
}

// A delete writes the index before the base header, so a writer stopped between the two leaves
// blank records at the end of the count. They hold no message: the count stops before them.
void TrimBlankTail(SquishArea* st, BaseHeader& h)
{
    std::vector<unsigned char> buf;
    while (h.numMsg > 0) {
        const uint32_t n = std::min(h.numMsg, kTailScanBlock);
        buf.resize(size_t(n) * kIndexRecordSize);
        const uint64_t from = uint64_t(h.numMsg - n) * kIndexRecordSize;
        if (platform::PreadAt(st->sqi, from, buf.data(), buf.size()) != ssize_t(buf.size()))
            return;  // an index shorter than the count is judged by the callers
        uint32_t kept = n;
        while (kept > 0 && Get32LE(buf.data() + size_t(kept - 1) * kIndexRecordSize) == 0)
            --kept;
        h.numMsg -= n - kept;
        h.highMsg -= n - kept;
        if (kept > 0)
            return;
    }
}

// Reads and checks the header on disk; `diskCount` receives its count before blank records at
// the end of the index are left out.
bool ReadBaseHeader(SquishArea* st, BaseHeader& out, uint32_t* diskCount = nullptr)
{
    unsigned char buf[kBaseHeaderSize];
    if (!ReadExactly(st->sqd, 0, buf, sizeof buf))
        return false;
    ParseBaseHeader(buf, out);
    if (!BaseHeaderIsValid(out)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    if (diskCount)
        *diskCount = out.numMsg;
    if (!st->index.Loaded()) {
        TrimBlankTail(st, out);
    } else if (out.numMsg > st->index.Count()) {
        // The file lock has been held since the index was loaded: its records are the messages.
        out.numMsg = out.highMsg = st->index.Count();
    }
    return true;
}

bool WriteHeaderImage(SquishArea* st, const BaseHeader& h)
{
    unsigned char buf[kBaseHeaderSize];
    SerializeBaseHeader(h, buf);
    if (!WriteExactly(st->sqd, 0, buf, sizeof buf))
        return false;
    st->diskCount = h.numMsg;
    return true;
}

bool WriteBaseHeader(SquishArea* st) { return WriteHeaderImage(st, st->hdr); }

// Reads up to `n` bytes at `offset` for a message being opened into `ahead`; returns the bytes
// read or -1. Read in file order, they come from the window, which is as fresh as the index
// records read ahead and is forgotten with them; elsewhere at most kReadAhead bytes are read on
// their own.
ssize_t ReadFrameBytes(SquishArea* st, uint64_t offset, size_t n, ReadAhead* ahead)
{
    ssize_t got = 0;
    if (const unsigned char* bytes = st->window.Bytes(st->sqd, offset, n, got, st->hdr.endFrame)) {
        ahead->buffer = st->window.Buffer();
        ahead->data = bytes;
        return got;
    }
    if (got < 0) {
        ForgetCachedRecords(st);
        return -1;
    }
    n = std::min(n, kReadAhead);
    WindowBuffer own = WindowBuffer::Allocate(n);
    if (!own)
        throw std::bad_alloc();
    got = platform::PreadAt(st->sqd, offset, own.get(), n);
    st->window.NoteRead(offset, got);
    ahead->buffer = std::move(own);
    ahead->data = ahead->buffer.get();
    return got;
}

// Reads a frame header at `offset`; offsets inside the base header are a bad argument (error 6),
// everything else that does not hold a frame is damage (error 2).
// With `ahead`, the bytes that follow the frame header are read in the same call, `want` in all
// (at least a frame and a message header, at most kWindowLead, or kReadAhead where the bytes do
// not come from the window); `ahead` then holds the frame header and what could be read after it.
bool ReadFrameHeader(SquishArea* st, uint32_t offset, FrameHeader& fh, ReadAhead* ahead = nullptr,
                     size_t want = kReadAhead)
{
    if (offset < kBaseHeaderSize) {
        MB_FAIL(MB_EBADARG);
        return false;
    }
    if (offset >= st->hdr.endFrame) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    unsigned char small[kFrameHeaderSize];
    const unsigned char* buf = small;
    if (ahead) {
        want = std::clamp<size_t>(want, size_t(kFrameHeaderSize) + kMsgHeaderSize, kWindowLead);
        want = std::max<size_t>(kFrameHeaderSize, std::min<uint64_t>(want, st->hdr.endFrame - offset));
        const ssize_t got = ReadFrameBytes(st, offset, want, ahead);
        ahead->size = got > 0 ? size_t(got) : 0;
        if (got < ssize_t(kFrameHeaderSize)) {
            MB_FAIL(MB_EDAMAGED);
            return false;
        }
        buf = ahead->data;
    } else if (!ReadExactly(st->sqd, offset, small, sizeof small)) {
        return false;
    }
    ParseFrameHeader(buf, fh);
    if (fh.signature != kFrameSignature) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    return true;
}

// A chain link must name a frame: inside the frame area, with the signature.
bool ReadLinkedFrame(SquishArea* st, uint32_t offset, FrameHeader& fh)
{
    if (offset < kBaseHeaderSize) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    return ReadFrameHeader(st, offset, fh);
}

bool WriteFrameHeader(SquishArea* st, uint32_t offset, const FrameHeader& fh)
{
    unsigned char buf[kFrameHeaderSize];
    SerializeFrameHeader(fh, buf);
    return WriteExactly(st->sqd, offset, buf, sizeof buf);
}

// The checks of a message frame before its contents are used.
bool CheckMessageFrame(SquishArea* st, uint32_t offset, const FrameHeader& fh)
{
    switch (fh.type) {
    case kFrameMessage: break;
    case kFrameFree: MB_FAIL(MB_EDELETED); return false;
    case kFrameUpdating: MB_FAIL(MB_ELOCKED); return false;
    default: MB_FAIL(MB_EDAMAGED); return false;
    }
    if (uint64_t(offset) + kFrameHeaderSize + fh.frameLength > st->hdr.endFrame
        || fh.msgLength > fh.frameLength || fh.msgLength < kMsgHeaderSize
        || fh.ctrlLength > fh.msgLength - kMsgHeaderSize) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    return true;
}

uint32_t TextLengthOf(const FrameHeader& fh) { return fh.msgLength - fh.ctrlLength - kMsgHeaderSize; }

// ---- file lock and update ----------------------------------------------------------------------

bool TakeFileLock(SquishArea* st)
{
    if (st->fileLocks == 0) {
        // The tosser may hold the byte for a moment; try again before giving up. A handle that
        // may only read holds off writers with a read lock while it loads.
        if (!platform::WaitLockByte0(st->sqd, kLockTries, kLockRetryDelay, st->readOnly)) {
            MB_FAIL(MB_ELOCKED);
            return false;
        }
    }
    ++st->fileLocks;
    return true;
}

void ReleaseFileLock(SquishArea* st)
{
    if (st->fileLocks > 0 && --st->fileLocks == 0)
        platform::UnlockByte0(st->sqd);
}

// Takes a header freshly read under the file lock; a header that changed on disk invalidates
// the cached frames.
void AdoptHeader(SquishArea* st, const BaseHeader& fresh)
{
    if (!(fresh == st->hdr)) {
        st->hdr = fresh;
        SyncAreaFields(st);
        ForgetCachedRecords(st);
    }
}

// Writes the records changed since loading, and blanks over the places of records removed since
// (up to the count the header on disk still holds), in one write.
bool FlushIndex(SquishArea* st)
{
    ForgetCachedRecords(st);
    SquishIndex& index = st->index;
    if (!index.Dirty())
        return true;
    const uint32_t count = index.Count();
    const uint32_t low = index.lowChanged;
    const uint32_t high = std::min(index.highChanged, std::max(count, st->diskCount));
    if (low <= high) {
        std::vector<unsigned char> buf(size_t(high - low + 1) * kIndexRecordSize);
        for (uint32_t n = low; n <= high; ++n)
            SerializeIndexRecord(n <= count ? *index.At(n) : IndexRecord{}, buf.data() + size_t(n - low) * kIndexRecordSize);
        if (!WriteExactly(st->sqi, uint64_t(low - 1) * kIndexRecordSize, buf.data(), buf.size()))
            return false;
    }
    index.lowChanged = index.highChanged = 0;
    return true;
}

bool BeginUpdate(SquishArea* st)
{
    if (st->updating) {
        MB_FAIL(MB_ELOCKED);
        return false;
    }
    if (!TakeFileLock(st))
        return false;
    // Another program may have changed the index without the header showing it.
    ForgetCachedRecords(st);
    BaseHeader fresh;
    if (!ReadBaseHeader(st, fresh, &st->diskCount)) {
        ReleaseFileLock(st);
        return false;
    }
    AdoptHeader(st, fresh);
    st->snapshot = st->hdr;
    const int64_t size = platform::FileSize(st->sqd);
    st->sqdSizeAtBegin = size < 0 ? 0 : uint64_t(size);
    st->updating = true;
    return true;
}

// Ends an update without writing: the header in memory returns to what the disk holds.
void AbandonUpdate(SquishArea* st)
{
    if (!st->updating)
        return;
    st->hdr = st->snapshot;
    // A new frame written at the end and given up (a full disk) is cut off again: nothing past the
    // end frame of the header on disk belongs to the base.
    const uint64_t keep = std::max<uint64_t>(st->sqdSizeAtBegin, st->hdr.endFrame);
    if (platform::FileSize(st->sqd) > int64_t(keep))
        platform::TruncateFile(st->sqd, keep);
    if (!st->index.Loaded())
        TrimBlankTail(st, st->hdr);  // a record removal may be on disk without the header's count
    if (st->index.Loaded() && st->index.Count() > st->hdr.numMsg)
        st->index.Truncate(st->hdr.numMsg);
    SyncAreaFields(st);
    ForgetCachedRecords(st);
    st->updating = false;
    st->updateOwner = nullptr;
    ReleaseFileLock(st);
}

bool EndUpdate(SquishArea* st)
{
    if (!st->updating) {
        MB_FAIL(MB_ENOLOCK);
        return false;
    }
    // A loaded index is written before the header that counts its records. Records only added
    // after the end of the file as loaded may wait for the release: the places they take are
    // blank on disk, and blank records at the end of the count are not counted.
    const bool flush = st->index.Dirty()
        && st->index.lowChanged <= std::max(st->diskCount, st->index.loadedFileRecords);
    if (!(st->hdr == st->snapshot) && ((flush && !FlushIndex(st)) || !WriteBaseHeader(st))) {
        AbandonUpdate(st);
        return false;
    }
    st->updating = false;
    st->updateOwner = nullptr;
    ReleaseFileLock(st);
    return true;
}

// Runs `step` inside a one-call update: the update ends with the header written when the step
// succeeds and is abandoned when it fails.
template <typename Step>
bool InUpdate(SquishArea* st, Step step)
{
    if (!BeginUpdate(st))
        return false;
    if (!step()) {
        AbandonUpdate(st);
        return false;
    }
    return EndUpdate(st);
}

// Writes the base header as a step of its own inside an update, with the chains and the frame
// area as they now stand; with `countPending` (a new message whose record is not on disk yet) the
// count and the next id stay as on disk. A loaded index is written first.
bool CommitInterim(SquishArea* st, bool countPending)
{
    BaseHeader image = st->hdr;
    if (countPending) {
        image.numMsg = st->snapshot.numMsg;
        image.highMsg = st->snapshot.highMsg;
        image.uid = st->snapshot.uid;
    }
    if (image == st->snapshot && st->diskCount == image.numMsg && !st->index.Dirty())
        return true;
    if (!FlushIndex(st) || !WriteHeaderImage(st, image))
        return false;
    st->snapshot = image;
    return true;
}

// ---- index -------------------------------------------------------------------------------------

int64_t IndexFileSize(SquishArea* st) { return platform::FileSize(st->sqi); }

bool LoadIndex(SquishArea* st)
{
    if (st->index.Loaded()) {
        ++st->index.loads;
        return true;
    }
    if (!TakeFileLock(st))
        return false;
    if (!st->updating) {
        // The count in memory may be stale; the records to load are those of the header on disk.
        BaseHeader fresh;
        if (!ReadBaseHeader(st, fresh, &st->diskCount)) {
            ReleaseFileLock(st);
            return false;
        }
        AdoptHeader(st, fresh);
    }
    const int64_t size = IndexFileSize(st);
    if (size < 0 || uint64_t(size) < uint64_t(RecordsInUse(st)) * kIndexRecordSize) {
        MB_FAIL(MB_EDAMAGED);
        ReleaseFileLock(st);
        return false;
    }
    std::vector<unsigned char> buf;
    uint32_t done = 0;
    while (done < RecordsInUse(st)) {
        const uint32_t remaining = RecordsInUse(st) - done;
        const uint32_t n = std::min(remaining, kSegmentMax);
        const uint32_t capacity = std::min(remaining + kSegmentGrowth, kSegmentMax);
        buf.resize(size_t(n) * kIndexRecordSize);
        if (!ReadExactly(st->sqi, uint64_t(done) * kIndexRecordSize, buf.data(), buf.size())) {
            st->index.Clear();
            ReleaseFileLock(st);
            return false;
        }
        std::vector<IndexRecord> records(n);
        for (uint32_t i = 0; i < n; ++i)
            ParseIndexRecord(buf.data() + size_t(i) * kIndexRecordSize, records[i]);
        st->index.AddLoadedSegment(std::move(records), capacity);
        done += n;
    }
    st->index.loads = 1;
    st->index.lowChanged = st->index.highChanged = 0;
    st->index.fileRecords = uint32_t(uint64_t(size) / kIndexRecordSize);
    st->index.loadedFileRecords = st->index.fileRecords;
    return true;
}

// Drops one load; the last one writes the changed records back and cuts the file to the count.
// With `writeBack` false (a step before it failed) the last release drops the changes instead.
bool ReleaseIndex(SquishArea* st, bool writeBack = true)
{
    if (!st->index.Loaded())
        return true;
    if (--st->index.loads > 0)
        return true;
    bool ok = true;
    if (writeBack && st->index.touched) {
        const uint32_t count = st->index.Count();
        ok = FlushIndex(st);
        // Records are written before the file is cut, and the cut never goes below the count the
        // header on disk still holds, so a failure never leaves the index shorter than that count.
        const uint64_t keep = uint64_t(std::max({st->hdr.numMsg, count, st->diskCount})) * kIndexRecordSize;
        if (ok && !platform::TruncateFile(st->sqi, keep)) {
            MB_FAIL(MB_EWRITE);
            ok = false;
        }
    }
    st->index.Clear();
    ReleaseFileLock(st);
    return ok;
}

// Record `n`. Without a loaded index, records are read kRecordsAhead at a time (towards the end,
// or towards the start when going backwards) and kept until the index or the header changes;
// inside an update, whose look-ups are few, one at a time.
bool GetRecord(SquishArea* st, uint32_t n, IndexRecord& rec)
{
    if (st->index.Loaded()) {
        const IndexRecord* r = st->index.At(n);
        if (!r) {
            MB_FAIL(MB_EDAMAGED);
            return false;
        }
        rec = *r;
        return true;
    }
    if (n >= st->recordsFirst && n - st->recordsFirst < st->records.size() && st->recordsFirst > 0) {
        rec = st->records[n - st->recordsFirst];
        return true;
    }
    const uint32_t first = st->updating || n >= st->recordsFirst ? n : n > kRecordsAhead ? n - kRecordsAhead + 1 : 1;
    unsigned char buf[kRecordsAhead * kIndexRecordSize];
    const size_t want = st->updating ? kIndexRecordSize : sizeof buf;
    const ssize_t got = platform::PreadAt(st->sqi, uint64_t(first - 1) * kIndexRecordSize, buf, want);
    const uint32_t have = got > 0 ? uint32_t(size_t(got) / kIndexRecordSize) : 0;
    if (have <= n - first) {
        ForgetCachedRecords(st);
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    st->records.resize(have);
    for (uint32_t i = 0; i < have; ++i)
        ParseIndexRecord(buf + size_t(i) * kIndexRecordSize, st->records[i]);
    st->recordsFirst = first;
    rec = st->records[n - first];
    return true;
}

bool PutRecord(SquishArea* st, uint32_t n, const IndexRecord& rec)
{
    ForgetCachedRecords(st);
    if (st->index.Loaded()) {
        IndexRecord* r = st->index.At(n);
        if (!r) {
            MB_FAIL(MB_EDAMAGED);
            return false;
        }
        *r = rec;
        st->index.MarkChanged(n, n);
        return true;
    }
    unsigned char buf[kIndexRecordSize];
    SerializeIndexRecord(rec, buf);
    return WriteExactly(st->sqi, uint64_t(n - 1) * kIndexRecordSize, buf, sizeof buf);
}

// Adds record number `n` (= the records in use + 1).
bool AppendRecord(SquishArea* st, uint32_t n, const IndexRecord& rec)
{
    if (st->index.Loaded()) {
        st->index.Append(rec);
        const uint32_t count = st->index.Count();
        st->index.MarkChanged(count, count);
        if (count > st->index.fileRecords) {
            // Grow the file ahead of the records kept in memory.
            unsigned char blank[kIndexRecordSize];
            SerializeIndexRecord(IndexRecord{}, blank);
            if (!WriteExactly(st->sqi, uint64_t(count + kIndexPreExtend - 1) * kIndexRecordSize, blank, sizeof blank))
                return false;
            st->index.fileRecords = count + kIndexPreExtend;
        }
        return true;
    }
    return PutRecord(st, n, rec);
}

// Removes record `n` of `count`; later records move down and a blank one takes the last place,
// all in one write, so the index on disk is either as before or as after.
bool RemoveRecord(SquishArea* st, uint32_t n, uint32_t count)
{
    ForgetCachedRecords(st);
    if (st->index.Loaded()) {
        st->index.Remove(n);
        st->index.MarkChanged(n, count);
        return true;
    }
    const uint32_t later = count - n;
    std::vector<unsigned char> buf(size_t(later + 1) * kIndexRecordSize);
    if (later > 0 && !ReadExactly(st->sqi, uint64_t(n) * kIndexRecordSize, buf.data(), size_t(later) * kIndexRecordSize))
        return false;
    SerializeIndexRecord(IndexRecord{}, buf.data() + size_t(later) * kIndexRecordSize);
    return WriteExactly(st->sqi, uint64_t(n - 1) * kIndexRecordSize, buf.data(), buf.size());
}

// Finds and checks the frame of message `n` through its index record. A record read ahead may be
// stale (another program changed the index since): when its frame does not check, or holds a
// message with another unique id, the record is read from the file again and decides.
bool LocateMessage(SquishArea* st, uint32_t n, uint32_t& frame, FrameHeader& fh,
                   ReadAhead* ahead = nullptr)
{
    for (int attempt = 0;; ++attempt) {
        const bool cached = !st->index.Loaded() && st->recordsFirst > 0 && n >= st->recordsFirst
                         && n - st->recordsFirst < st->records.size();
        IndexRecord rec;
        if (!GetRecord(st, n, rec))
            return false;
        // Frames usually follow each other in index order: the next record's frame then bounds
        // this one, and one read takes the whole message and no more.
        size_t want = kReadAhead;
        if (!st->index.Loaded() && st->recordsFirst > 0 && n + 1 - st->recordsFirst < st->records.size()) {
            const uint32_t next = st->records[n + 1 - st->recordsFirst].frame;
            if (next > rec.frame)
                want = next - rec.frame;
        }
        const uint16_t error = MbLastError;
        bool good = rec.frame != 0;
        if (!good)
            MB_FAIL(MB_ENOTFOUND);
        good = good && ReadFrameHeader(st, rec.frame, fh, ahead, want) && CheckMessageFrame(st, rec.frame, fh);
        if (good && cached && ahead && ahead->size >= size_t(kFrameHeaderSize) + kMsgHeaderSize) {
            const unsigned char* h = ahead->data + kFrameHeaderSize;
            if ((Get32LE(h) & kAttrUidValid) && Get32LE(h + 214) != rec.uid)
                good = false;
        }
        if (good) {
            frame = rec.frame;
            return true;
        }
        if (!cached || attempt > 0)
            return false;
        ForgetCachedRecords(st);
        MbLastError = error;
    }
}

// The position of the record with unique id `uid`, searched around `hint` first; 0 when absent.
uint32_t FindRecordByUid(SquishArea* st, uint32_t uid, uint32_t hint)
{
    IndexRecord rec;
    if (hint >= 1 && hint <= RecordsInUse(st) && GetRecord(st, hint, rec) && rec.uid == uid)
        return hint;
    uint32_t lo = 1, hi = RecordsInUse(st);
    while (lo <= hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (!GetRecord(st, mid, rec))
            return 0;
        if (rec.uid == uid)
            return mid;
        if (rec.uid < uid)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    MB_FAIL(MB_ENOTFOUND);
    return 0;
}

// ---- chains ------------------------------------------------------------------------------------

// Walks the free chain for the first frame of at least `need` bytes. `found` is 0 when none fits;
// `walkPrev` is the frame the walk came from. A back link that disagrees with the walk is left
// to the unlinking to mend: a writer stopped between the two links of a free frame leaves one.
bool FindFreeFrame(SquishArea* st, uint32_t need, uint32_t& found, FrameHeader& foundHeader, uint32_t& walkPrev)
{
    found = 0;
    walkPrev = 0;
    const uint64_t maxSteps = (st->hdr.endFrame - kBaseHeaderSize) / kFrameHeaderSize + 1;
    uint64_t steps = 0;
    uint32_t prev = 0;
    for (uint32_t off = st->hdr.freeFrame; off != 0;) {
        FrameHeader fh;
        if (++steps > maxSteps) {
            MB_FAIL(MB_EDAMAGED);
            return false;
        }
        if (!ReadLinkedFrame(st, off, fh))
            return false;
        if (fh.type != kFrameFree || uint64_t(off) + kFrameHeaderSize + fh.frameLength > st->hdr.endFrame) {
            MB_FAIL(MB_EDAMAGED);
            return false;
        }
        if (fh.frameLength >= need) {
            found = off;
            foundHeader = fh;
            walkPrev = prev;
            return true;
        }
        prev = off;
        off = fh.next;
    }
    return true;
}

// Sets one link of the frame at `offset`, after checking it is a frame of the chain expected
// (free, or a message): a stale link never makes one chain run into the other.
bool SetLink(SquishArea* st, uint32_t offset, bool freeChain, bool next, uint32_t value)
{
    FrameHeader fh;
    if (!ReadLinkedFrame(st, offset, fh))
        return false;
    if ((fh.type == kFrameFree) != freeChain) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    (next ? fh.next : fh.prev) = value;
    return WriteFrameHeader(st, offset, fh);
}

// Puts the frame at `offset` at the end of the free chain.
bool AppendToFreeChain(SquishArea* st, uint32_t offset, FrameHeader fh)
{
    fh.type = kFrameFree;
    fh.prev = st->hdr.lastFreeFrame;
    fh.next = 0;
    if (!WriteFrameHeader(st, offset, fh))
        return false;
    if (st->hdr.lastFreeFrame) {
        if (!SetLink(st, st->hdr.lastFreeFrame, true, true, offset))
            return false;
    } else {
        st->hdr.freeFrame = offset;
    }
    st->hdr.lastFreeFrame = offset;
    return true;
}

// Closes the message chain between `before` and `after` (either may be 0: none).
bool CloseMessageChain(SquishArea* st, uint32_t before, uint32_t after)
{
    if (before) {
        if (!SetLink(st, before, false, true, after))
            return false;
    } else {
        st->hdr.beginFrame = after;
    }
    if (after) {
        if (!SetLink(st, after, false, false, before))
            return false;
    } else {
        st->hdr.lastFrame = before;
    }
    return true;
}

// Removes message `n` (its frame read and checked) inside an open update. The index goes first
// (one write), then the message chain closes over the frame and the header commits the smaller
// count; only then does the frame become free, so an index record never leads to a free frame.
bool RemoveMessageAt(SquishArea* st, uint32_t n, uint32_t frame, const FrameHeader& fh)
{
    // The neighbours must link back to this frame before anything is written.
    FrameHeader other;
    if (fh.prev && (!ReadLinkedFrame(st, fh.prev, other) || other.next != frame)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    if (fh.next && (!ReadLinkedFrame(st, fh.next, other) || other.prev != frame)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    if (!RemoveRecord(st, n, st->hdr.numMsg))
        return false;
    --st->hdr.numMsg;
    --st->hdr.highMsg;
    if (!CloseMessageChain(st, fh.prev, fh.next) || !CommitInterim(st, false) || !AppendToFreeChain(st, frame, fh))
        return false;
    if (st->area->current >= n && st->area->current > 0)
        --st->area->current;
    SyncAreaFields(st);
    ForgetCachedRecords(st);
    return true;
}

// Removes messages from position skip + 1 until the count is below the maximum, in the order of
// a delete: records, chain and header first, then the frames go onto the free chain.
bool ApplySizeLimit(SquishArea* st)
{
    BaseHeader& h = st->hdr;
    if (h.maxMsg == 0 || h.numMsg < h.maxMsg || h.skipMsg >= h.numMsg)
        return true;
    if (!LoadIndex(st))
        return false;
    bool ok = true;
    const uint32_t at = h.skipMsg + 1;
    uint32_t before = 0;
    IndexRecord rec;
    if (at > 1) {
        ok = GetRecord(st, at - 1, rec);
        before = rec.frame;
    }
    std::vector<std::pair<uint32_t, FrameHeader>> removed;
    while (ok && h.numMsg >= h.maxMsg && h.skipMsg < h.numMsg) {
        FrameHeader fh;
        ok = GetRecord(st, at, rec) && ReadFrameHeader(st, rec.frame, fh) && CheckMessageFrame(st, rec.frame, fh)
            && RemoveRecord(st, at, h.numMsg);
        if (ok) {
            removed.emplace_back(rec.frame, fh);
            --h.numMsg;
            --h.highMsg;
            if (st->area->current >= at && st->area->current > 0)
                --st->area->current;
        }
    }
    uint32_t after = 0;
    if (ok && at <= h.numMsg) {
        ok = GetRecord(st, at, rec);
        after = rec.frame;
    }
    ok = ok && CloseMessageChain(st, before, after) && CommitInterim(st, false);
    for (size_t i = 0; ok && i < removed.size(); ++i)
        ok = AppendToFreeChain(st, removed[i].first, removed[i].second);
    SyncAreaFields(st);
    ForgetCachedRecords(st);
    const bool released = ReleaseIndex(st, ok);
    return ok && released;
}

// ---- handles -----------------------------------------------------------------------------------
// The slots are reached only through the layer's checked calls (MsgBase.cpp) and the exit hook's
// list of open areas: the handles they are given are live.

void FreeMessage(MbMessage* msg)
{
    SquishArea* st = StateOf(msg->area);
    st->messages.erase(std::remove(st->messages.begin(), st->messages.end(), msg), st->messages.end());
    MbUnregisterMessage(msg);
    msg->signature = 0;
    std::unique_ptr<SquishMsg> state(StateOf(msg));
    msg->state = nullptr;
    if (!st->spare) {
        *state = SquishMsg{};  // gives back its share of the read-ahead window
        st->spare = std::move(state);
    }
    if (!st->spareHandle)
        st->spareHandle.reset(msg);
    else
        delete msg;
}

// A message state as new, the spare one when there is one.
std::unique_ptr<SquishMsg> NewMessageState(SquishArea* st)
{
    return st->spare ? std::move(st->spare) : std::make_unique<SquishMsg>();
}

// ---- slots -------------------------------------------------------------------------------------

int16_t SqCloseMessage(MbMessage* msg);

int16_t SqCloseArea(MbArea* area)
{
    SquishArea* st = StateOf(area);
    while (!st->messages.empty()) {
        if (SqCloseMessage(st->messages.back()) != 0) {
            MB_FAIL(MB_EOPENMSGS);
            return -1;
        }
    }
    bool ok = true;
    if (st->updating)
        ok = EndUpdate(st) && ok;
    while (st->index.Loaded())
        ok = ReleaseIndex(st) && ok;
    while (st->fileLocks > 0)
        ReleaseFileLock(st);
    platform::CloseFile(st->sqd);
    platform::CloseFile(st->sqi);
    {
        std::lock_guard<std::mutex> guard(OpenSquishAreasLock());
        auto& list = OpenSquishAreas();
        list.erase(std::remove(list.begin(), list.end(), area), list.end());
    }
    MbUnregisterArea(area);
    area->signature = 0;
    delete st;
    delete area;
    if (ok)
        MbOk();
    return 0;
}

MbMessage* NewMessageHandle(MbArea* area, SquishMsg* m)
{
    SquishArea* st = StateOf(area);
    MbMessage* msg = st->spareHandle ? st->spareHandle.release() : new MbMessage;
    msg->area = area;
    msg->signature = kMbMessageSignature;
    msg->state = m;
    st->messages.push_back(msg);
    MbRegisterMessage(msg);
    return msg;
}

MbMessage* OpenForCreate(MbArea* area, SquishArea* st, uint32_t number)
{
    if (!BeginUpdate(st))
        return nullptr;
    std::unique_ptr<SquishMsg> m = NewMessageState(st);
    m->mode = kMsgCreate;
    if (number > st->hdr.numMsg)
        number = 0;
    if (number == 0) {
        const uint32_t countBefore = st->hdr.numMsg;
        if (!ApplySizeLimit(st)) {
            AbandonUpdate(st);
            return nullptr;
        }
        if (st->hdr.numMsg != countBefore) {
            // The removals are a step of their own: commit them now, so that a new message that
            // fails later does not leave a header that disagrees with the index.
            if (!WriteBaseHeader(st)) {
                AbandonUpdate(st);
                return nullptr;
            }
            st->snapshot = st->hdr;
        }
        if (st->hdr.uid == 0xFFFFFFFFu) {
            // The id that marks a blank index record is never handed out.
            MB_FAIL(MB_EDAMAGED);
            AbandonUpdate(st);
            return nullptr;
        }
        m->isNew = true;
        m->uid = st->hdr.uid++;
        m->position = ++st->hdr.numMsg;
        ++st->hdr.highMsg;
        SyncAreaFields(st);
    } else {
        IndexRecord rec;
        FrameHeader fh;
        if (!GetRecord(st, number, rec)) {
            AbandonUpdate(st);
            return nullptr;
        }
        if (rec.frame == 0) {
            MB_FAIL(MB_EDAMAGED);
            AbandonUpdate(st);
            return nullptr;
        }
        if (!ReadFrameHeader(st, rec.frame, fh) || !CheckMessageFrame(st, rec.frame, fh)) {
            AbandonUpdate(st);
            return nullptr;
        }
        // The old frame is left as it is: readers keep it until the index leads to the new one.
        m->replacing = true;
        m->position = number;
        m->uid = rec.uid;
        m->frame = rec.frame;
        m->fh = fh;
    }
    MbMessage* msg = NewMessageHandle(area, m.release());
    st->updateOwner = msg;
    return msg;
}

MbMessage* SqOpenMessage(MbArea* area, uint16_t mode, uint32_t number)
{
    SquishArea* st = StateOf(area);
    if (mode > kMsgReadWrite) {
        MB_FAIL(MB_EBADARG);
        return nullptr;
    }
    const uint32_t cur = area->current;
    if (number == kMbCurrent)
        number = cur;
    else if (number == kMbPrevious)
        number = cur - 1;  // 0 - 1 wraps past the count and is refused below
    else if (number == kMbNext)
        number = cur + 1;

    MbMessage* msg = nullptr;
    if (mode == kMsgCreate) {
        msg = OpenForCreate(area, st, number);
    } else {
        if (number == 0 || number > st->hdr.numMsg) {
            if (number == 0) {
                area->current = 0;
                ForgetCachedRecords(st);
            }
            MB_FAIL(MB_ENOTFOUND);
            return nullptr;
        }
        uint32_t frame = 0;
        FrameHeader fh;
        ReadAhead ahead;
        if (!LocateMessage(st, number, frame, fh, &ahead))
            return nullptr;
        ahead.size = std::min<size_t>(ahead.size, size_t(kFrameHeaderSize) + fh.msgLength);
        area->current = number;
        std::unique_ptr<SquishMsg> m = NewMessageState(st);
        m->mode = mode;
        m->position = number;
        m->frame = frame;
        m->fh = fh;
        m->body = std::move(ahead);
        msg = NewMessageHandle(area, m.release());
    }
    if (msg)
        MbOk();
    return msg;
}

// Takes back what a mode-0 handle reserved but never wrote (a replaced message was never touched).
bool TakeBack(SquishArea* st, SquishMsg* m)
{
    if (m->isNew && m->position == st->hdr.numMsg) {
        --st->hdr.numMsg;
        --st->hdr.highMsg;
        SyncAreaFields(st);
    }
    return EndUpdate(st);
}

int16_t SqCloseMessage(MbMessage* msg)
{
    SquishArea* st = StateOf(msg->area);
    SquishMsg* m = StateOf(msg);
    bool ok = true;
    if (st->updateOwner == msg)
        ok = TakeBack(st, m);
    FreeMessage(msg);
    if (!ok)
        return -1;
    MbOk();
    return 0;
}

// Reads `n` bytes of the message at `at` (counted from its message header): from what was read
// with the frame header when it covers them, else in one read from the file.
bool ReadMessageBytes(SquishArea* st, const SquishMsg* m, uint64_t at, void* dst, size_t n)
{
    const uint64_t from = kFrameHeaderSize + at;
    if (from + n <= m->body.size) {
        std::memcpy(dst, m->body.data + from, n);
        return true;
    }
    return ReadExactly(st->sqd, uint64_t(m->frame) + from, dst, n);
}

uint32_t SqReadMessage(MbMessage* msg, MbHeader* header, uint32_t offset, uint32_t textBytes, char* text,
                       uint32_t ctrlBytes, char* ctrl)
{
    SquishArea* st = StateOf(msg->area);
    SquishMsg* m = StateOf(msg);
    if (m->mode != kMsgRead && m->mode != kMsgReadWrite) {
        MB_FAIL(MB_EMODE);
        return 0xFFFFFFFFu;
    }
    if (header) {
        unsigned char buf[kMsgHeaderSize];
        const unsigned char* at = buf;
        if (m->body.size >= size_t(kFrameHeaderSize) + kMsgHeaderSize)
            at = m->body.data + kFrameHeaderSize;  // read at open: parsed where it lies
        else if (!ReadMessageBytes(st, m, 0, buf, sizeof buf))
            return 0xFFFFFFFFu;
        ReadMsgHeader(at, *header);
        if (header->attributes & kAttrUidValid)
            m->uid = header->uniqueId;
    }
    if (ctrl && ctrlBytes > 0) {
        const uint32_t n = std::min(ctrlBytes, m->fh.ctrlLength);
        if (n > 0 && !ReadMessageBytes(st, m, kMsgHeaderSize, ctrl, n))
            return 0xFFFFFFFFu;
    }
    uint32_t got = 0;
    if (text && textBytes > 0) {
        const uint32_t length = TextLengthOf(m->fh);
        m->textPos = std::min(offset, length);
        got = std::min(textBytes, length - m->textPos);
        if (got > 0 && !ReadMessageBytes(st, m, kMsgHeaderSize + m->fh.ctrlLength + m->textPos, text, got))
            return 0xFFFFFFFFu;
        m->textPos += got;
    }
    MbOk();
    return got;
}

// The frame chosen for the first write of a mode-0 handle (steps 1-5 of the notes).
struct FramePlan {
    uint32_t offset = 0;
    FrameHeader fh;
    bool fromFree = false;
    bool atEnd = false;
    uint32_t freePrev = 0;  // the free frames around it, as the walk found them
    uint32_t freeNext = 0;
};

// Chooses the frame: the first free frame large enough, else a new one at the end of the frame
// area. A replaced message's own frame is never written over. A new message follows the frame of
// the last index record, which the index vouches for.
bool PlanFrame(SquishArea* st, SquishMsg* m, uint32_t need, FramePlan& plan)
{
    FrameHeader free;
    uint32_t found = 0, walkPrev = 0;
    if (!FindFreeFrame(st, need, found, free, walkPrev))
        return false;
    plan.fh = FrameHeader{};
    if (found) {
        plan.offset = found;
        plan.fromFree = true;
        plan.freePrev = walkPrev;
        plan.freeNext = free.next;
        plan.fh.frameLength = free.frameLength;
    } else {
        if (uint64_t(st->hdr.endFrame) + kFrameHeaderSize + need > 0xFFFFFFFFull) {
            MB_FAIL(MB_EWRITE);
            return false;
        }
        plan.offset = st->hdr.endFrame;
        plan.atEnd = true;
        plan.fh.frameLength = need;
    }
    plan.fh.msgLength = need;
    if (m->replacing) {
        plan.fh.prev = m->fh.prev;
        plan.fh.next = m->fh.next;
    } else {
        plan.fh.prev = st->hdr.lastFrame;
        const uint32_t last = RecordsInUse(st);
        IndexRecord rec;
        if (last == 0)
            plan.fh.prev = 0;
        else if (!GetRecord(st, last, rec))
            return false;
        else if (rec.frame != 0)
            plan.fh.prev = rec.frame;
        plan.fh.next = 0;
    }
    return true;
}

// Takes the planned free frame out of the free chain, mending the back link the walk passed.
bool TakeFromFreeChain(SquishArea* st, const FramePlan& plan)
{
    if (plan.freePrev) {
        if (!SetLink(st, plan.freePrev, true, true, plan.freeNext))
            return false;
    } else {
        st->hdr.freeFrame = plan.freeNext;
    }
    if (plan.freeNext) {
        if (!SetLink(st, plan.freeNext, true, false, plan.freePrev))
            return false;
    } else {
        st->hdr.lastFreeFrame = plan.freePrev;
    }
    return true;
}

// Links the written frame into the message chain between the neighbours it names.
bool LinkIntoMessageChain(SquishArea* st, const FramePlan& plan)
{
    if (plan.fh.prev) {
        if (!SetLink(st, plan.fh.prev, false, true, plan.offset))
            return false;
    } else {
        st->hdr.beginFrame = plan.offset;
    }
    if (plan.fh.next) {
        if (!SetLink(st, plan.fh.next, false, false, plan.offset))
            return false;
    } else {
        st->hdr.lastFrame = plan.offset;
    }
    ForgetCachedRecords(st);
    return true;
}

// Brings the date text and the stamp in line and sets the unique id, as stored.
MbHeader PrepareHeader(const MbHeader& given, uint32_t uid)
{
    MbHeader h = given;
    h.asciiDate[sizeof h.asciiDate - 1] = '\0';
    if (h.written.YearField() + 1980 > 1999 || h.asciiDate[0] == '\0')
        DateTextToStamp(h.asciiDate, h.written);
    if (uid != 0) {
        h.attributes |= kAttrUidValid;
        h.uniqueId = uid;
    } else {
        h.attributes &= ~kAttrUidValid;
        h.uniqueId = 0;
    }
    return h;
}

// Writes header, control information and text into the handle's frame. `first` is the first
// write of the handle.
bool WriteContent(SquishArea* st, SquishMsg* m, bool first, uint16_t append, const MbHeader* header,
                  const char* text, uint32_t textLen, uint32_t ctrlLen, const char* ctrl)
{
    const uint64_t base = uint64_t(m->newFrame) + kFrameHeaderSize;
    if (header) {
        if (m->uid == 0) {
            IndexRecord rec;
            if (!GetRecord(st, m->position, rec))
                return false;
            m->uid = rec.uid;
        }
        const MbHeader h = PrepareHeader(*header, m->uid);
        unsigned char buf[kMsgHeaderSize];
        WriteMsgHeader(h, buf);
        if (!WriteExactly(st->sqd, base, buf, sizeof buf))
            return false;
    }
    if (first && ctrl && ctrlLen > 0) {
        const uint32_t n = std::min(ctrlLen, m->nfh.ctrlLength);
        if (n > 0 && !WriteExactly(st->sqd, base + kMsgHeaderSize, ctrl, n))
            return false;
    }
    const uint32_t room = TextLengthOf(m->nfh);
    const uint32_t at = append ? m->textWritten : 0;
    const uint32_t n = text ? std::min(textLen, room - std::min(at, room)) : 0;
    if (n > 0 && !WriteExactly(st->sqd, base + kMsgHeaderSize + m->nfh.ctrlLength + at, text, n))
        return false;
    m->textWritten = at + n;
    return true;
}

// The index record of the handle's message after its header was written.
bool UpdateIndexRecord(SquishArea* st, SquishMsg* m, const MbHeader& header)
{
    IndexRecord rec;
    rec.frame = m->newFrame;
    rec.uid = m->uid;
    rec.hash = IndexHash(header);
    if (m->isNew && !m->written)
        return AppendRecord(st, m->position, rec);
    // Another program may have removed earlier messages since this one was opened.
    const uint32_t pos = FindRecordByUid(st, m->uid, m->position);
    if (pos == 0)
        return false;
    m->position = pos;
    return PutRecord(st, pos, rec);
}

bool FirstCreateWrite(SquishArea* st, SquishMsg* m, const MbHeader* header, const char* text,
                      uint32_t textLen, uint64_t need, uint32_t ctrlLen, const char* ctrl)
{
    if (need > 0xFFFFFFFFull - kFrameHeaderSize) {
        MB_FAIL(MB_EBADARG);
        return false;
    }
    FramePlan plan;
    if (!PlanFrame(st, m, uint32_t(need), plan))
        return false;
    plan.fh.ctrlLength = ctrlLen;
    m->newFrame = plan.offset;
    m->nfh = plan.fh;
    // A reused frame leaves the free chain, and the header's ends of that chain stop naming it,
    // before it is typed a message frame.
    if (plan.fromFree && (!TakeFromFreeChain(st, plan) || !CommitInterim(st, m->isNew)))
        return false;
    if (!WriteContent(st, m, true, 0, header, text, textLen, ctrlLen, ctrl))
        return false;
    if (plan.atEnd) {
        // The file must cover the whole frame even while its text is still to come.
        const unsigned char zero = 0;
        const uint64_t last = uint64_t(plan.offset) + kFrameHeaderSize + plan.fh.frameLength - 1;
        if (platform::FileSize(st->sqd) <= int64_t(last) && !WriteExactly(st->sqd, last, &zero, 1))
            return false;
    }
    if (!WriteFrameHeader(st, plan.offset, plan.fh))
        return false;
    if (plan.atEnd)
        st->hdr.endFrame = plan.offset + kFrameHeaderSize + plan.fh.frameLength;
    if (!LinkIntoMessageChain(st, plan))
        return false;
    const MbHeader stored = PrepareHeader(*header, m->uid);
    if (m->replacing) {
        // The header covers the new frame before the index leads to it; the index record is the
        // switch from the old message to the new; only then is the old frame freed.
        if (!CommitInterim(st, false) || !UpdateIndexRecord(st, m, stored) || !FlushIndex(st)
            || !AppendToFreeChain(st, m->frame, m->fh))
            return false;
    } else if (!UpdateIndexRecord(st, m, stored)) {
        return false;
    }
    m->frame = m->newFrame;
    m->fh = m->nfh;
    m->replacing = false;
    return true;
}

int16_t SqWriteMessage(MbMessage* msg, uint16_t append, const MbHeader* header, const char* text,
                       uint32_t textLen, uint32_t totalLen, uint32_t ctrlLen, const char* ctrl)
{
    SquishArea* st = StateOf(msg->area);
    SquishMsg* m = StateOf(msg);
    if (m->mode != kMsgCreate && m->mode != kMsgWrite && m->mode != kMsgReadWrite) {
        MB_FAIL(MB_EMODE);
        return -1;
    }
    if (m->failed) {
        MB_FAIL(MB_EWRITE);
        return -1;
    }
    if (!ctrl)
        ctrlLen = 0;
    m->body.size = 0;  // what was read ahead at open no longer stands
    const bool first = m->newFrame == 0;
    if (first && !header) {
        MB_FAIL(MB_EBADARG);
        return -1;
    }
    const uint64_t need = uint64_t(totalLen) + ctrlLen + kMsgHeaderSize;

    if (m->mode == kMsgCreate && first) {
        if (st->updateOwner != msg) {
            MB_FAIL(MB_ENOLOCK);
            return -1;
        }
        if (!FirstCreateWrite(st, m, header, text, textLen, need, ctrlLen, ctrl)) {
            m->failed = true;
            AbandonUpdate(st);
            return -1;
        }
        m->written = true;
        if (!EndUpdate(st)) {
            m->failed = true;
            return -1;
        }
        MbOk();
        return 0;
    }

    const bool done = InUpdate(st, [&] {
        if (first) {
            // In-place rewrite: the frame must still be this message's and hold what is asked.
            FrameHeader fh;
            if (!ReadFrameHeader(st, m->frame, fh) || !CheckMessageFrame(st, m->frame, fh))
                return false;
            if (need > fh.msgLength) {
                MB_FAIL(MB_ETOOLONG);
                return false;
            }
            // Another program may have moved or removed the message since it was opened; never
            // write into a frame the index no longer gives to it.
            const uint32_t pos = m->uid ? FindRecordByUid(st, m->uid, m->position) : m->position;
            IndexRecord rec;
            if (pos > st->hdr.numMsg) {
                MB_FAIL(MB_ENOTFOUND);
                return false;
            }
            if (pos == 0 || !GetRecord(st, pos, rec))
                return false;
            if (rec.frame != m->frame) {
                MB_FAIL(MB_ENOTFOUND);
                return false;
            }
            m->uid = rec.uid;
            m->position = pos;
            m->fh = fh;
            m->newFrame = m->frame;
            m->nfh = fh;
            m->textWritten = 0;
        }
        if (!WriteContent(st, m, first, append, header, text, textLen, ctrlLen, ctrl))
            return false;
        if (header && !UpdateIndexRecord(st, m, PrepareHeader(*header, m->uid)))
            return false;
        m->written = true;
        return true;
    });
    if (!done)
        return -1;
    MbOk();
    return 0;
}

int16_t SqDeleteMessage(MbArea* area, uint32_t number)
{
    SquishArea* st = StateOf(area);
    if (number == 0 || number > st->hdr.numMsg) {
        MB_FAIL(MB_ENOTFOUND);
        return -1;
    }
    const bool done = InUpdate(st, [&] {
        if (number > st->hdr.numMsg) {
            MB_FAIL(MB_ENOTFOUND);
            return false;
        }
        uint32_t frame = 0;
        FrameHeader fh;
        if (!LocateMessage(st, number, frame, fh))
            return false;
        return RemoveMessageAt(st, number, frame, fh);
    });
    if (!done)
        return -1;
    MbOk();
    return 0;
}

int16_t SqLockBase(MbArea* area)
{
    SquishArea* st = StateOf(area);
    if (st->baseLocks == 0) {
        if (!TakeFileLock(st))
            return -1;
        if (!LoadIndex(st)) {
            ReleaseFileLock(st);
            return -1;
        }
    }
    ++st->baseLocks;
    area->locked = 1;
    MbOk();
    return 0;
}

int16_t SqUnlockBase(MbArea* area)
{
    SquishArea* st = StateOf(area);
    if (st->baseLocks == 0) {
        MB_FAIL(MB_ENOLOCK);
        return -1;
    }
    bool ok = true;
    if (--st->baseLocks == 0) {
        ok = ReleaseIndex(st);
        ReleaseFileLock(st);
        area->locked = 0;
    }
    if (!ok)
        return -1;
    MbOk();
    return 0;
}

SquishMsg* ReadableMessage(MbMessage* msg)
{
    SquishMsg* m = StateOf(msg);
    if (m->mode != kMsgRead && m->mode != kMsgReadWrite) {
        MB_FAIL(MB_EMODE);
        return nullptr;
    }
    return m;
}

int16_t SqSeekText(MbMessage* msg, uint32_t offset)
{
    SquishMsg* m = ReadableMessage(msg);
    if (!m)
        return -1;
    m->textPos = std::min(offset, TextLengthOf(m->fh));
    MbOk();
    return 0;
}

uint32_t SqTellText(MbMessage* msg)
{
    SquishMsg* m = ReadableMessage(msg);
    if (!m)
        return 0xFFFFFFFFu;
    MbOk();
    return m->textPos;
}

uint32_t SqTextLength(MbMessage* msg)
{
    SquishMsg* m = ReadableMessage(msg);
    if (!m)
        return 0;
    MbOk();
    return TextLengthOf(m->fh);
}

uint32_t SqControlLength(MbMessage* msg)
{
    SquishMsg* m = ReadableMessage(msg);
    if (!m)
        return 0;
    MbOk();
    return m->fh.ctrlLength;
}

bool RecordOf(MbArea* area, uint32_t number, IndexRecord& rec)
{
    SquishArea* st = StateOf(area);
    if (number == 0 || number > RecordsInUse(st)) {
        MB_FAIL(MB_ENOTFOUND);
        return false;
    }
    return GetRecord(st, number, rec);
}

uint32_t SqNumberToId(MbArea* area, uint32_t number)
{
    IndexRecord rec;
    if (!RecordOf(area, number, rec))
        return 0xFFFFFFFFu;
    MbOk();
    return rec.uid;
}

uint32_t SqNameHash(MbArea* area, uint32_t number)
{
    IndexRecord rec;
    if (!RecordOf(area, number, rec))
        return 0;
    MbOk();
    return rec.hash;
}

uint32_t SqIdToNumber(MbArea* area, uint32_t id, uint16_t mode)
{
    SquishArea* st = StateOf(area);
    if (id == 0) {
        MB_FAIL(MB_ENOTFOUND);
        return 0;
    }
    if (!LoadIndex(st))
        return 0;
    // Binary search for the first record whose id is not below `id`.
    uint32_t lo = 1, hi = RecordsInUse(st) + 1;
    bool ok = true;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        IndexRecord rec;
        if (!GetRecord(st, mid, rec)) {
            ok = false;
            break;
        }
        if (rec.uid < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    uint32_t result = 0;
    bool exact = false;
    if (ok && lo <= RecordsInUse(st)) {
        IndexRecord rec;
        ok = GetRecord(st, lo, rec);
        exact = ok && rec.uid == id;
    }
    const uint16_t saved = MbLastError;
    const bool released = ReleaseIndex(st);
    if (!ok) {
        MbLastError = saved;
        return 0;
    }
    if (!released)
        return 0;
    if (exact)
        result = lo;
    else if (mode == kIdFollowing)
        result = std::min(lo, RecordsInUse(st));
    else if (mode == kIdPreceding)
        result = lo - 1;
    if (result == 0)
        MB_FAIL(MB_ENOTFOUND);
    else
        MbOk();
    return result;
}

uint32_t SqQueryHighWater(MbArea* area)
{
    return SqIdToNumber(area, StateOf(area)->hdr.highWater, kIdPreceding);
}

int16_t SqStoreHighWater(MbArea* area, uint32_t number)
{
    SquishArea* st = StateOf(area);
    if (number > st->hdr.numMsg) {
        MB_FAIL(MB_ENOTFOUND);
        return -1;
    }
    const bool done = InUpdate(st, [&] {
        if (number > st->hdr.numMsg) {
            MB_FAIL(MB_ENOTFOUND);
            return false;
        }
        uint32_t id = 0;
        if (number > 0) {
            IndexRecord rec;
            if (!GetRecord(st, number, rec))
                return false;
            id = rec.uid;
        }
        st->hdr.highWater = id;
        SyncAreaFields(st);
        return true;
    });
    if (!done)
        return -1;
    MbOk();
    return 0;
}

uint32_t SqNextId(MbArea* area)
{
    MbOk();
    return StateOf(area)->hdr.uid;
}

const MbAreaOps kSquishOps = {
    SqCloseArea,  SqOpenMessage,    SqCloseMessage,   SqReadMessage, SqWriteMessage, SqDeleteMessage,
    SqLockBase,   SqUnlockBase,     SqSeekText,       SqTellText,    SqNumberToId,   SqIdToNumber,
    SqQueryHighWater, SqStoreHighWater, SqTextLength, SqControlLength, SqNextId,     SqNameHash,
};

// ---- opening -----------------------------------------------------------------------------------

int OpenCreating(const std::string& path, platform::FileMode mode)
{
    int fd = platform::OpenFile(path, mode);
    if (fd < 0 && errno == ENOENT) {
        const std::string dir = platform::DirectoryOf(path);
        if (!dir.empty() && platform::MakeDirectories(dir))
            fd = platform::OpenFile(path, mode);
    }
    return fd;
}

void InitNewHeader(BaseHeader& h, const char* path)
{
    h = BaseHeader{};
    std::strncpy(reinterpret_cast<char*>(h.name), path, kStoredNameLength);
}

}  // namespace

// Opens <path>.sqd and <path>.sqi. Mode 0 needs both; mode 1 makes a new, empty base over
// whatever was there; mode 2 opens the base, making only the files that are missing (a new header
// only when .sqd itself was missing). Fails with error 6 for a name of more than 115 characters,
// 5 when the files cannot be opened or made, 2 when the header does not validate or the index is
// shorter than the count, 4 when a new header cannot be written. A failed open closes what it
// opened and removes only files it made (mode 1: the four files of the base).
MbArea* SquishOpenArea(const char* path, uint16_t mode, uint16_t flags)
{
    if (!path || std::strlen(path) > kMaxBaseNameLength || mode > kMbModeOpenOrCreate) {
        MB_FAIL(MB_EBADARG);
        return nullptr;
    }
    auto st = std::make_unique<SquishArea>();
    st->sqdPath = std::string(path) + ".sqd";
    st->sqiPath = std::string(path) + ".sqi";

    bool createHeader = false;
    bool madeSqd = false, madeSqi = false;
    if (mode == kMbModeCreate) {
        st->sqd = OpenCreating(st->sqdPath, platform::FileMode::Create);
        st->sqi = st->sqd < 0 ? -1 : OpenCreating(st->sqiPath, platform::FileMode::Create);
        madeSqd = madeSqi = true;
        createHeader = true;
    } else {
        const bool haveSqd = platform::FileExists(st->sqdPath);
        const bool haveSqi = platform::FileExists(st->sqiPath);
        if (mode == kMbModeOpen || haveSqd) {
            // An existing data file is never truncated here; a missing index beside it is made
            // empty, and the count check below then tells whether the base is usable.
            st->sqd = platform::OpenFile(st->sqdPath, platform::FileMode::ReadWrite);
            if (st->sqd < 0 && MbWritingRefused(errno)) {
                // Files we may only read (another user's, read-only media): the base is read,
                // never written.
                st->sqd = platform::OpenFile(st->sqdPath, platform::FileMode::Read);
                st->readOnly = st->sqd >= 0;
            }
            if (st->sqd >= 0) {
                if (st->readOnly || mode == kMbModeOpen || haveSqi) {
                    st->sqi = platform::OpenFile(st->sqiPath, st->readOnly ? platform::FileMode::Read
                                                                           : platform::FileMode::ReadWrite);
                    if (st->sqi < 0 && !st->readOnly && MbWritingRefused(errno)) {
                        platform::CloseFile(st->sqd);
                        st->sqd = platform::OpenFile(st->sqdPath, platform::FileMode::Read);
                        st->sqi = st->sqd < 0 ? -1 : platform::OpenFile(st->sqiPath, platform::FileMode::Read);
                        st->readOnly = true;
                    }
                } else {
                    st->sqi = OpenCreating(st->sqiPath, platform::FileMode::OpenOrCreate);
                    madeSqi = st->sqi >= 0;
                }
            }
        } else {
            st->sqd = OpenCreating(st->sqdPath, platform::FileMode::OpenOrCreate);
            madeSqd = st->sqd >= 0;
            if (st->sqd >= 0) {
                st->sqi = OpenCreating(st->sqiPath, platform::FileMode::OpenOrCreate);
                madeSqi = !haveSqi && st->sqi >= 0;
            }
            createHeader = true;
        }
    }

    auto fail = [&](uint16_t code, bool removeMade) -> MbArea* {
        platform::CloseFile(st->sqd);
        platform::CloseFile(st->sqi);
        if (removeMade) {
            if (mode == kMbModeCreate) {
                for (const char* ext : {".sqd", ".sqi", ".sql", ".lck"})
                    platform::RemoveFile(std::string(path) + ext);
            } else {
                if (madeSqd)
                    platform::RemoveFile(st->sqdPath);
                if (madeSqi)
                    platform::RemoveFile(st->sqiPath);
            }
        }
        MB_FAIL(code);
        return nullptr;
    };
    if (st->sqd < 0 || st->sqi < 0) {
        const int why = errno;
        fail(MB_ENOTFOUND, false);
        MbLastSysError = why == ENOENT ? 0 : why;
        return nullptr;
    }

    auto* area = new MbArea;
    area->signature = kMbAreaSignature;
    area->type = uint16_t(flags & ~kMbOpenEcho);
    area->kind = (flags & kMbOpenEcho) ? 1 : 0;
    area->readOnly = st->readOnly ? 1 : 0;
    area->ops = kSquishOps;
    st->area = area;
    std::unique_ptr<MbArea> areaGuard(area);

    if (createHeader) {
        InitNewHeader(st->hdr, path);
        if (!WriteBaseHeader(st.get()))
            return fail(MB_EWRITE, true);
    } else {
        if (!ReadBaseHeader(st.get(), st->hdr, &st->diskCount))
            return fail(MbLastError, false);
        const int64_t sqiSize = platform::FileSize(st->sqi);
        if (sqiSize < 0 || uint64_t(sqiSize) < uint64_t(st->hdr.numMsg) * kIndexRecordSize)
            return fail(MB_EDAMAGED, false);
    }
    area->current = 0;
    SyncAreaFields(st.get());
    ForgetCachedRecords(st.get());
    area->state = st.release();
    areaGuard.release();
    MbRegisterArea(area);
    {
        std::lock_guard<std::mutex> guard(OpenSquishAreasLock());
        OpenSquishAreas().push_back(area);
    }
    MbOk();
    return area;
}

bool SquishReceiverKeys(MbArea* area, std::vector<uint32_t>& keys)
{
    SquishArea* st = StateOf(area);
    const uint32_t count = RecordsInUse(st);
    keys.clear();
    keys.reserve(count);
    for (uint32_t n = 1; n <= count; ++n) {
        IndexRecord rec;
        if (!GetRecord(st, n, rec))
            return false;
        keys.push_back(rec.hash & 0x7FFFFFFFu);
    }
    MbOk();
    return true;
}

// The exit hook: closes every Squish area still open, so pending new messages are taken back and
// loaded indexes and base headers are written.
void SquishCloseAll()
{
    auto& list = OpenSquishAreas();
    for (;;) {
        MbArea* area = nullptr;
        {
            std::lock_guard<std::mutex> guard(OpenSquishAreasLock());
            if (list.empty())
                break;
            area = list.back();
        }
        if (SqCloseArea(area) != 0) {
            // A message that cannot be taken back must not keep the hook looping.
            std::lock_guard<std::mutex> guard(OpenSquishAreasLock());
            list.erase(std::remove(list.begin(), list.end(), area), list.end());
        }
    }
}
