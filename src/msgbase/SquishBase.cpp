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
** the new message reaches the disk before its frame is complete, and the base header written at
** the end of that update is what makes it visible to other programs. A replaced message's frame
** is typed 3 when it is opened, but its index record keeps pointing at it until the new frame is
** complete (step 6 below); closing the handle without a write gives the frame back type 0.
**
** Order of writes of a new or replacing message (first WriteMessage in mode 0):
**   1. walk the free chain (reads only) and choose the frame: the first free frame large enough,
**      then the replaced message's own frame, else a new frame at the end of the frame area;
**   2. the message header, control information and text into that frame (and the last byte of
**      the frame, so the file covers it);
**   3. the frame header (type 0, linked to its future neighbours);
**   4. free-chain neighbours of a reused free frame; the replaced frame onto the free chain;
**   5. the neighbours' links in the message chain;
**   6. the index record;
**   7. the base header (counts, chain ends, end of frame area, next unique id).
** Deleting: the frame is typed free and put on the free chain, the message chain is closed over
** it, the index record is removed, then the base header. The size limit, applied when a new
** message is opened, removes messages the same way and commits its own base header at once, so a
** new message that fails afterwards never leaves a header that disagrees with the index.
** A failed write ends the update at once: the base header in memory goes back to what the disk
** holds, nothing after the failure is written, and the lock is dropped.
** Rewriting in place (modes 2 and 3) writes into the message's own frame and keeps its frame
** header: its lengths bound what is written, so a header-only rewrite leaves text and control
** information as they are, and anything that needs more room fails with error 12.
**
** The index in memory. LockBase, the size limit and IdToNumber load the records of all messages
** under the file lock, with the header re-read first so a count gone stale since opening never
** decides what is loaded or cut. While loaded, changes stay in memory; releasing the last load
** writes the changed records back and only then cuts .sqi to the count, so a failure never leaves
** the index shorter than the header's count. A release with nothing changed writes nothing.
**
** Invariants:
**   (1) Every header change is made under the file lock on a header freshly read from disk.
**   (2) An index record never points to a frame before that frame's header and content are on
**       disk; the base header is written after the frames and records it counts.
**   (3) Message frames form one chain in index order, linked in both directions; free frames
**       form a second chain; every frame lies inside [256, end of frame area).
**   (4) A frame of type 3 is being rewritten; readers refuse it (error 9).
**   (5) Nothing read from disk sizes an allocation unless bounded by the file's size: the index
**       is loaded only when .sqi holds at least count records, and chain walks are bounded by
**       the number of frame headers the frame area could hold.
**   (6) count = highest = number of index records in use; positions run 1..count. While a new
**       message is pending (opened, not yet written) the count already includes it, but its
**       record does not exist yet: look-ups stop one short.
**   (7) A base opens only when its header validates and .sqi holds at least count records; an
**       existing .sqd is never created over or truncated unless a new base is asked for.
**   (8) Numbers come from the index. The frames cached for the current message and its
**       neighbours are taken only when they link back to the current frame; otherwise (another
**       program changed the chain, or it is damaged) the index record decides.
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
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "msgbase/Control.h"
#include "msgbase/MsgbaseInternal.h"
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
constexpr size_t kIndexShiftBlock = 8192;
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
    }
    bool Dirty() const { return lowChanged != 0; }
    void Clear()
    {
        m_segments.clear();
        loads = 0;
        lowChanged = highChanged = 0;
        fileRecords = 0;
    }

private:
    struct Segment {
        uint32_t capacity;
        std::vector<IndexRecord> records;
    };
    std::vector<Segment> m_segments;
};

struct SquishMsg;

struct SquishArea {
    MbArea* area = nullptr;
    std::string sqdPath;
    std::string sqiPath;
    int sqd = -1;
    int sqi = -1;
    BaseHeader hdr;
    BaseHeader snapshot;      // the header as on disk when the open update began
    uint32_t curFrame = 0;    // cached frames of the current message and its neighbours (0: unknown)
    uint32_t prevFrame = 0;
    uint32_t nextFrame = 0;
    bool updating = false;
    MbMessage* updateOwner = nullptr;  // the mode-0 message whose first write ends the update
    int fileLocks = 0;
    int baseLocks = 0;        // LockBase count
    SquishIndex index;
    std::vector<MbMessage*> messages;
};

struct SquishMsg {
    uint32_t position = 0;
    uint16_t mode = 0;
    uint32_t frame = 0;        // the frame opened (modes 1-3) or replaced (mode 0)
    FrameHeader fh;
    uint32_t newFrame = 0;     // the frame written to (0 before the first write)
    FrameHeader nfh;
    uint32_t uid = 0;
    uint32_t textPos = 0;
    uint32_t textWritten = 0;
    bool written = false;
    bool isNew = false;        // mode 0 creating a message at count + 1
    bool replacing = false;    // mode 0 replacing the message at `position`
    bool oldFreed = false;     // the replaced frame is already on the free chain
    bool failed = false;       // its creating update was abandoned after a failure
};

std::vector<MbArea*>& OpenSquishAreas()
{
    // Never destroyed: the exit hook runs after the destructors of function-local statics.
    static auto* list = new std::vector<MbArea*>;
    return *list;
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

// Forgets the cached frames; lookups then go through the index.
void ForgetFrameCache(SquishArea* st)
{
    st->curFrame = st->prevFrame = st->nextFrame = 0;
    if (st->area->current == 0)
        st->nextFrame = st->hdr.beginFrame;
}

// ---- raw file access ---------------------------------------------------------------------------

bool ReadExactly(int fd, uint64_t offset, void* buf, size_t n)
{
    if (platform::ReadAt(fd, offset, buf, n) != ssize_t(n)) {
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

bool ReadBaseHeader(SquishArea* st, BaseHeader& out)
{
    unsigned char buf[kBaseHeaderSize];
    if (!ReadExactly(st->sqd, 0, buf, sizeof buf))
        return false;
    ParseBaseHeader(buf, out);
    if (!BaseHeaderIsValid(out)) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    return true;
}

bool WriteBaseHeader(SquishArea* st)
{
    unsigned char buf[kBaseHeaderSize];
    SerializeBaseHeader(st->hdr, buf);
    return WriteExactly(st->sqd, 0, buf, sizeof buf);
}

// Reads a frame header at `offset`; offsets inside the base header are a bad argument (error 6),
// everything else that does not hold a frame is damage (error 2).
bool ReadFrameHeader(SquishArea* st, uint32_t offset, FrameHeader& fh)
{
    if (offset < kBaseHeaderSize) {
        MB_FAIL(MB_EBADARG);
        return false;
    }
    if (offset >= st->hdr.endFrame) {
        MB_FAIL(MB_EDAMAGED);
        return false;
    }
    unsigned char buf[kFrameHeaderSize];
    if (!ReadExactly(st->sqd, offset, buf, sizeof buf))
        return false;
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
        bool got = false;
        for (int i = 0; i < kLockTries && !got; ++i) {
            got = platform::TryLockByte0(st->sqd);
            // The tosser may hold the byte for a moment; try again before giving up.
            if (!got && i + 1 < kLockTries)
                std::this_thread::sleep_for(kLockRetryDelay);
        }
        if (!got) {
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
        ForgetFrameCache(st);
    }
}

bool BeginUpdate(SquishArea* st)
{
    if (st->updating) {
        MB_FAIL(MB_ELOCKED);
        return false;
    }
    if (!TakeFileLock(st))
        return false;
    BaseHeader fresh;
    if (!ReadBaseHeader(st, fresh)) {
        ReleaseFileLock(st);
        return false;
    }
    AdoptHeader(st, fresh);
    st->snapshot = st->hdr;
    st->updating = true;
    return true;
}

// Ends an update without writing: the header in memory returns to what the disk holds.
void AbandonUpdate(SquishArea* st)
{
    if (!st->updating)
        return;
    st->hdr = st->snapshot;
    if (st->index.Loaded() && st->index.Count() > st->hdr.numMsg)
        st->index.Truncate(st->hdr.numMsg);
    SyncAreaFields(st);
    ForgetFrameCache(st);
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
    if (!(st->hdr == st->snapshot) && !WriteBaseHeader(st)) {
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
        if (!ReadBaseHeader(st, fresh)) {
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
    if (writeBack && st->index.Dirty()) {
        const uint32_t count = st->index.Count();
        const uint32_t high = std::min(st->index.highChanged, count);
        if (st->index.lowChanged <= high) {
            std::vector<unsigned char> buf(size_t(high - st->index.lowChanged + 1) * kIndexRecordSize);
            for (uint32_t n = st->index.lowChanged; n <= high; ++n)
                SerializeIndexRecord(*st->index.At(n), buf.data() + size_t(n - st->index.lowChanged) * kIndexRecordSize);
            ok = WriteExactly(st->sqi, uint64_t(st->index.lowChanged - 1) * kIndexRecordSize, buf.data(), buf.size());
        }
        // Records are written before the file is cut, and the cut never goes below the count the
        // header on disk still holds, so a failure never leaves the index shorter than that count.
        const uint32_t onDisk = st->updating ? st->snapshot.numMsg : st->hdr.numMsg;
        const uint64_t keep = uint64_t(std::max({st->hdr.numMsg, count, onDisk})) * kIndexRecordSize;
        if (ok && !platform::TruncateFile(st->sqi, keep)) {
            MB_FAIL(MB_EWRITE);
            ok = false;
        }
    }
    st->index.Clear();
    ReleaseFileLock(st);
    return ok;
}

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
    unsigned char buf[kIndexRecordSize];
    if (!ReadExactly(st->sqi, uint64_t(n - 1) * kIndexRecordSize, buf, sizeof buf))
        return false;
    ParseIndexRecord(buf, rec);
    return true;
}

bool PutRecord(SquishArea* st, uint32_t n, const IndexRecord& rec)
{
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

// Removes record `n` of `count`; later records move down and a blank one takes the last place.
bool RemoveRecord(SquishArea* st, uint32_t n, uint32_t count)
{
    if (st->index.Loaded()) {
        st->index.Remove(n);
        st->index.MarkChanged(n, count);
        return true;
    }
    std::vector<unsigned char> buf(kIndexShiftBlock);
    uint64_t from = uint64_t(n) * kIndexRecordSize;
    const uint64_t end = uint64_t(count) * kIndexRecordSize;
    while (from < end) {
        const size_t len = size_t(std::min<uint64_t>(kIndexShiftBlock, end - from));
        if (!ReadExactly(st->sqi, from, buf.data(), len)
            || !WriteExactly(st->sqi, from - kIndexRecordSize, buf.data(), len))
            return false;
        from += len;
    }
    unsigned char blank[kIndexRecordSize];
    SerializeIndexRecord(IndexRecord{}, blank);
    return WriteExactly(st->sqi, end - kIndexRecordSize, blank, sizeof blank);
}

// Finds and checks the frame of message `n`. The cached frames of the current message and its
// neighbours save the index read; a cached frame is taken only when it is a message frame that
// links back to the current one, else (a chain changed by another program, or damaged) the index
// decides. Fails with the error of the frame the index names.
bool LocateMessage(SquishArea* st, uint32_t n, uint32_t& frame, FrameHeader& fh)
{
    const uint32_t cur = st->area->current;
    uint32_t cached = 0;
    uint32_t wantPrev = 0xFFFFFFFFu, wantNext = 0xFFFFFFFFu;
    if (n == cur && st->curFrame) {
        cached = st->curFrame;
    } else if (cur > 0 && n == cur - 1 && st->prevFrame && st->curFrame) {
        cached = st->prevFrame;
        wantNext = st->curFrame;
    } else if (n == cur + 1 && st->nextFrame && (cur == 0 || st->curFrame)) {
        cached = st->nextFrame;
        wantPrev = cur == 0 ? 0 : st->curFrame;
    }
    if (cached) {
        const uint16_t error = MbLastError;
        if (ReadFrameHeader(st, cached, fh) && (wantPrev == 0xFFFFFFFFu || fh.prev == wantPrev)
            && (wantNext == 0xFFFFFFFFu || fh.next == wantNext) && CheckMessageFrame(st, cached, fh)) {
            frame = cached;
            return true;
        }
        MbLastError = error;
    }
    IndexRecord rec;
    if (!GetRecord(st, n, rec))
        return false;
    if (rec.frame == 0) {
        MB_FAIL(MB_ENOTFOUND);
        return false;
    }
    if (!ReadFrameHeader(st, rec.frame, fh) || !CheckMessageFrame(st, rec.frame, fh))
        return false;
    frame = rec.frame;
    return true;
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

// Walks the free chain for the first frame of at least `need` bytes. `found` is 0 when none fits.
bool FindFreeFrame(SquishArea* st, uint32_t need, uint32_t& found, FrameHeader& foundHeader)
{
    found = 0;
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
        if (fh.type != kFrameFree || fh.prev != prev
            || uint64_t(off) + kFrameHeaderSize + fh.frameLength > st->hdr.endFrame) {
            MB_FAIL(MB_EDAMAGED);
            return false;
        }
        if (fh.frameLength >= need) {
            found = off;
            foundHeader = fh;
            return true;
        }
        prev = off;
        off = fh.next;
    }
    return true;
}

// Sets one link of the frame at `offset`, after checking it is the frame expected.
bool SetLink(SquishArea* st, uint32_t offset, bool next, uint32_t value)
{
    FrameHeader fh;
    if (!ReadLinkedFrame(st, offset, fh))
        return false;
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
        if (!SetLink(st, st->hdr.lastFreeFrame, true, offset))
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
        if (!SetLink(st, before, true, after))
            return false;
    } else {
        st->hdr.beginFrame = after;
    }
    if (after) {
        if (!SetLink(st, after, false, before))
            return false;
    } else {
        st->hdr.lastFrame = before;
    }
    return true;
}

// Removes message `n` (its frame read and checked) inside an open update.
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
    if (!AppendToFreeChain(st, frame, fh) || !CloseMessageChain(st, fh.prev, fh.next)
        || !RemoveRecord(st, n, st->hdr.numMsg))
        return false;
    --st->hdr.numMsg;
    --st->hdr.highMsg;
    if (st->area->current >= n && st->area->current > 0)
        --st->area->current;
    SyncAreaFields(st);
    ForgetFrameCache(st);
    return true;
}

// Removes messages from position skip + 1 until the count is below the maximum.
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
    while (ok && h.numMsg >= h.maxMsg && h.skipMsg < h.numMsg) {
        FrameHeader fh;
        ok = GetRecord(st, at, rec) && ReadFrameHeader(st, rec.frame, fh)
            && CheckMessageFrame(st, rec.frame, fh) && AppendToFreeChain(st, rec.frame, fh)
            && RemoveRecord(st, at, h.numMsg);
        if (ok) {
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
    if (ok)
        ok = CloseMessageChain(st, before, after);
    SyncAreaFields(st);
    ForgetFrameCache(st);
    const bool released = ReleaseIndex(st, ok);
    return ok && released;
}

// ---- handles -----------------------------------------------------------------------------------

bool CheckSquishArea(MbArea* area) { return MbCheckArea(area) == 0; }
bool CheckSquishMessage(MbMessage* msg) { return MbCheckMessage(msg) == 0; }

void FreeMessage(MbMessage* msg)
{
    SquishArea* st = StateOf(msg->area);
    st->messages.erase(std::remove(st->messages.begin(), st->messages.end(), msg), st->messages.end());
    MbUnregisterMessage(msg);
    msg->signature = 0;
    delete StateOf(msg);
    delete msg;
}

// ---- slots -------------------------------------------------------------------------------------

int16_t SqCloseMessage(MbMessage* msg);

int16_t SqCloseArea(MbArea* area)
{
    if (!CheckSquishArea(area))
        return -1;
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
    auto& list = OpenSquishAreas();
    list.erase(std::remove(list.begin(), list.end(), area), list.end());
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
    auto* msg = new MbMessage;
    msg->area = area;
    msg->signature = kMbMessageSignature;
    msg->state = m;
    StateOf(area)->messages.push_back(msg);
    MbRegisterMessage(msg);
    return msg;
}

MbMessage* OpenForCreate(MbArea* area, SquishArea* st, uint32_t number)
{
    if (!BeginUpdate(st))
        return nullptr;
    auto m = std::make_unique<SquishMsg>();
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
        // Readers refuse the frame while it is rewritten; the index keeps pointing at it until
        // the new frame is complete, so a crash loses nothing.
        fh.type = kFrameUpdating;
        if (!WriteFrameHeader(st, rec.frame, fh)) {
            AbandonUpdate(st);
            return nullptr;
        }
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
    if (!CheckSquishArea(area))
        return nullptr;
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
                ForgetFrameCache(st);
            }
            MB_FAIL(MB_ENOTFOUND);
            return nullptr;
        }
        uint32_t frame = 0;
        FrameHeader fh;
        if (!LocateMessage(st, number, frame, fh))
            return nullptr;
        area->current = number;
        st->curFrame = frame;
        st->prevFrame = fh.prev;
        st->nextFrame = fh.next;
        auto* m = new SquishMsg;
        m->mode = mode;
        m->position = number;
        m->frame = frame;
        m->fh = fh;
        msg = NewMessageHandle(area, m);
    }
    if (msg)
        MbOk();
    return msg;
}

// Takes back what a mode-0 handle reserved but never wrote.
bool TakeBack(SquishArea* st, SquishMsg* m)
{
    if (m->replacing) {
        FrameHeader fh = m->fh;
        fh.type = kFrameMessage;
        if (!WriteFrameHeader(st, m->frame, fh)) {
            AbandonUpdate(st);
            return false;
        }
    } else if (m->isNew && m->position == st->hdr.numMsg) {
        --st->hdr.numMsg;
        --st->hdr.highMsg;
        SyncAreaFields(st);
    }
    return EndUpdate(st);
}

int16_t SqCloseMessage(MbMessage* msg)
{
    if (!CheckSquishMessage(msg))
        return -1;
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

uint32_t SqReadMessage(MbMessage* msg, MbHeader* header, uint32_t offset, uint32_t textBytes, char* text,
                       uint32_t ctrlBytes, char* ctrl)
{
    if (!CheckSquishMessage(msg))
        return 0xFFFFFFFFu;
    SquishArea* st = StateOf(msg->area);
    SquishMsg* m = StateOf(msg);
    if (m->mode != kMsgRead && m->mode != kMsgReadWrite) {
        MB_FAIL(MB_EMODE);
        return 0xFFFFFFFFu;
    }
    const uint64_t base = uint64_t(m->frame) + kFrameHeaderSize;
    if (header) {
        unsigned char buf[kMsgHeaderSize];
        if (!ReadExactly(st->sqd, base, buf, sizeof buf))
            return 0xFFFFFFFFu;
        ReadMsgHeader(buf, *header);
        if (header->attributes & kAttrUidValid)
            m->uid = header->uniqueId;
    }
    if (ctrl && ctrlBytes > 0) {
        const uint32_t n = std::min(ctrlBytes, m->fh.ctrlLength);
        if (n > 0 && !ReadExactly(st->sqd, base + kMsgHeaderSize, ctrl, n))
            return 0xFFFFFFFFu;
    }
    uint32_t got = 0;
    if (text && textBytes > 0) {
        const uint32_t length = TextLengthOf(m->fh);
        m->textPos = std::min(offset, length);
        got = std::min(textBytes, length - m->textPos);
        if (got > 0
            && !ReadExactly(st->sqd, base + kMsgHeaderSize + m->fh.ctrlLength + m->textPos, text, got))
            return 0xFFFFFFFFu;
        m->textPos += got;
    }
    MbOk();
    return got;
}

// Chooses and links the frame for the first write of a mode-0 handle (steps 1-5 of the notes;
// the content itself is written by the caller between choosing and linking).
struct FramePlan {
    uint32_t offset = 0;
    FrameHeader fh;
    bool fromFree = false;
    bool atEnd = false;
    FrameHeader freeHeader;  // the free frame's header as found
};

bool PlanFrame(SquishArea* st, SquishMsg* m, uint32_t need, FramePlan& plan)
{
    FrameHeader free;
    uint32_t found = 0;
    if (!FindFreeFrame(st, need, found, free))
        return false;
    plan.fh = FrameHeader{};
    if (found) {
        plan.offset = found;
        plan.fromFree = true;
        plan.freeHeader = free;
        plan.fh.frameLength = free.frameLength;
    } else if (m->replacing && m->fh.frameLength >= need) {
        plan.offset = m->frame;
        plan.fh.frameLength = m->fh.frameLength;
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
        plan.fh.next = 0;
    }
    return true;
}

bool LinkPlannedFrame(SquishArea* st, SquishMsg* m, const FramePlan& plan)
{
    if (!WriteFrameHeader(st, plan.offset, plan.fh))
        return false;
    if (plan.atEnd)
        st->hdr.endFrame = plan.offset + kFrameHeaderSize + plan.fh.frameLength;
    if (plan.fromFree) {
        const FrameHeader& f = plan.freeHeader;
        if (f.prev) {
            if (!SetLink(st, f.prev, true, f.next))
                return false;
        } else {
            st->hdr.freeFrame = f.next;
        }
        if (f.next) {
            if (!SetLink(st, f.next, false, f.prev))
                return false;
        } else {
            st->hdr.lastFreeFrame = f.prev;
        }
    }
    if (m->replacing && plan.offset != m->frame) {
        m->oldFreed = true;
        if (!AppendToFreeChain(st, m->frame, m->fh))
            return false;
    }
    if (plan.fh.prev) {
        if (!SetLink(st, plan.fh.prev, true, plan.offset))
            return false;
    } else {
        st->hdr.beginFrame = plan.offset;
    }
    if (plan.fh.next) {
        if (!SetLink(st, plan.fh.next, false, plan.offset))
            return false;
    } else {
        st->hdr.lastFrame = plan.offset;
    }
    ForgetFrameCache(st);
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
    if (!WriteContent(st, m, true, 0, header, text, textLen, ctrlLen, ctrl))
        return false;
    if (plan.atEnd) {
        // The file must cover the whole frame even while its text is still to come.
        const unsigned char zero = 0;
        const uint64_t last = uint64_t(plan.offset) + kFrameHeaderSize + plan.fh.frameLength - 1;
        if (platform::FileSize(st->sqd) <= int64_t(last) && !WriteExactly(st->sqd, last, &zero, 1))
            return false;
    }
    if (!LinkPlannedFrame(st, m, plan))
        return false;
    MbHeader stored = PrepareHeader(*header, m->uid);
    if (!UpdateIndexRecord(st, m, stored))
        return false;
    m->frame = m->newFrame;
    m->fh = m->nfh;
    m->replacing = false;
    return true;
}

int16_t SqWriteMessage(MbMessage* msg, uint16_t append, const MbHeader* header, const char* text,
                       uint32_t textLen, uint32_t totalLen, uint32_t ctrlLen, const char* ctrl)
{
    if (!CheckSquishMessage(msg))
        return -1;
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
            if (m->replacing && !m->oldFreed && m->newFrame != m->frame) {
                // The old message was not touched: let readers have it again.
                const uint16_t error = MbLastError;
                FrameHeader fh = m->fh;
                fh.type = kFrameMessage;
                WriteFrameHeader(st, m->frame, fh);
                MbLastError = error;
            }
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
    if (!CheckSquishArea(area))
        return -1;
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
    if (!CheckSquishArea(area))
        return -1;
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
    if (!CheckSquishArea(area))
        return -1;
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
    if (!CheckSquishMessage(msg))
        return nullptr;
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
    if (!CheckSquishArea(area))
        return false;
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
    if (!CheckSquishArea(area))
        return 0;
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
    if (!CheckSquishArea(area))
        return 0xFFFFFFFFu;
    return SqIdToNumber(area, StateOf(area)->hdr.highWater, kIdPreceding);
}

int16_t SqStoreHighWater(MbArea* area, uint32_t number)
{
    if (!CheckSquishArea(area))
        return -1;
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
    if (!CheckSquishArea(area))
        return 0;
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
            if (st->sqd >= 0) {
                if (mode == kMbModeOpen || haveSqi) {
                    st->sqi = platform::OpenFile(st->sqiPath, platform::FileMode::ReadWrite);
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
    if (st->sqd < 0 || st->sqi < 0)
        return fail(MB_ENOTFOUND, false);

    auto* area = new MbArea;
    area->signature = kMbAreaSignature;
    area->type = uint16_t(flags & ~kMbOpenEcho);
    area->kind = (flags & kMbOpenEcho) ? 1 : 0;
    area->ops = kSquishOps;
    st->area = area;
    std::unique_ptr<MbArea> areaGuard(area);

    if (createHeader) {
        InitNewHeader(st->hdr, path);
        if (!WriteBaseHeader(st.get()))
            return fail(MB_EWRITE, true);
    } else {
        if (!ReadBaseHeader(st.get(), st->hdr))
            return fail(MbLastError, false);
        const int64_t sqiSize = platform::FileSize(st->sqi);
        if (sqiSize < 0 || uint64_t(sqiSize) < uint64_t(st->hdr.numMsg) * kIndexRecordSize)
            return fail(MB_EDAMAGED, false);
    }
    area->current = 0;
    SyncAreaFields(st.get());
    ForgetFrameCache(st.get());
    area->state = st.release();
    areaGuard.release();
    MbRegisterArea(area);
    OpenSquishAreas().push_back(area);
    MbOk();
    return area;
}

// The exit hook: closes every Squish area still open, so pending new messages are taken back and
// loaded indexes and base headers are written.
void SquishCloseAll()
{
    auto& list = OpenSquishAreas();
    while (!list.empty()) {
        MbArea* area = list.back();
        if (SqCloseArea(area) != 0) {
            // A message that cannot be taken back must not keep the hook looping.
            list.pop_back();
        }
    }
}
