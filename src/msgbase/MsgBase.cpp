// The layer's common part: start-up, the live-handle registry, dispatch of MbOpenArea to the three
// formats, the checked wrappers of the operation table, the attribute text and the to-name hash.

#include "msgbase/MsgBase.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "msgbase/MsgbaseInternal.h"

thread_local uint16_t MbLastError = MB_OK;
thread_local int MbLastSysError = 0;
uint16_t MbDefaultZone = 2;

namespace {

// The handles that are open: a set of pointers by open addressing with linear probing, so that
// registering a handle allocates nothing (the table grows by doubling) and a look-up is a probe
// or two. Erasing shifts the following entries of the run back, so no slot is ever left marked.
// The handle found last is answered without a look-up: a caller works through one message at a
// time, and every call on it is checked.
class HandleSet {
public:
    bool Contains(const void* p)
    {
        if (p == m_last)
            return true;
        if (m_slots.empty())
            return false;
        for (size_t i = Home(p);; i = (i + 1) & Mask()) {
            if (m_slots[i] == p) {
                m_last = p;
                return true;
            }
            if (m_slots[i] == nullptr)
                return false;
        }
    }

    void Insert(const void* p)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Grow();
        size_t i = Home(p);
        for (; m_slots[i] != nullptr; i = (i + 1) & Mask())
            if (m_slots[i] == p)
                return;
        m_slots[i] = p;
        ++m_count;
    }

    void Erase(const void* p)
    {
        if (p == m_last)
            m_last = nullptr;
        if (m_slots.empty())
            return;
        size_t hole = Home(p);
        for (; m_slots[hole] != p; hole = (hole + 1) & Mask())
            if (m_slots[hole] == nullptr)
                return;
        m_slots[hole] = nullptr;
        --m_count;
        // An entry further along the run moves into the hole unless its home lies cyclically
        // after the hole (up to where it sits), where a look-up would still find it.
        for (size_t j = (hole + 1) & Mask(); m_slots[j] != nullptr; j = (j + 1) & Mask()) {
            const size_t home = Home(m_slots[j]);
            const bool reachable = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (!reachable) {
                m_slots[hole] = m_slots[j];
                m_slots[j] = nullptr;
                hole = j;
            }
        }
    }

private:
    size_t Mask() const { return m_slots.size() - 1; }

    size_t Home(const void* p) const
    {
        uint64_t v = reinterpret_cast<uintptr_t>(p);
        v = (v ^ (v >> 29)) * 0x9E3779B97F4A7C15ull;
        return size_t(v >> 32) & Mask();
    }

    void Grow()
    {
        std::vector<const void*> old(std::max<size_t>(16, m_slots.size() * 2), nullptr);
        old.swap(m_slots);
        m_count = 0;
        for (const void* p : old)
            if (p)
                Insert(p);
    }

    std::vector<const void*> m_slots;  // nullptr: free
    size_t m_count = 0;
    const void* m_last = nullptr;  // in the set, or nullptr
};

// A set shared by every thread: the interface thread and the workers that read bases each through
// handles of their own. It is cut into shards by the handle's address, each with its own lock, so
// threads working through their own handles seldom wait for one another. Every call on a handle
// checks it, so each thread remembers the handle it found last with the count of erasures its
// shard had then; while no handle of that shard has been erased since, the handle is still there
// and the check takes no lock. (A handle closed by one thread while another is using it is a
// caller's fault either way.)
class SharedHandleSet {
public:
    explicit SharedHandleSet(int index) : m_index(index) {}

    bool Contains(const void* p)
    {
        Shard& s = ShardOf(p);
        Seen& seen = t_seen[m_index];
        if (seen.handle == p && seen.erasures == s.erasures.load(std::memory_order_acquire))
            return true;
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.set.Contains(p))
            return false;
        seen = {p, s.erasures.load(std::memory_order_relaxed)};
        return true;
    }
    void Insert(const void* p)
    {
        Shard& s = ShardOf(p);
        std::lock_guard<std::mutex> guard(s.lock);
        s.set.Insert(p);
    }
    void Erase(const void* p)
    {
        Shard& s = ShardOf(p);
        std::lock_guard<std::mutex> guard(s.lock);
        // Counted before the handle goes: a thread that still sees the old count is one racing
        // with the close of the handle it uses.
        s.erasures.fetch_add(1, std::memory_order_release);
        s.set.Erase(p);
    }

private:
    struct alignas(64) Shard {
        std::mutex lock;
        std::atomic<uint64_t> erasures{0};  // changed only under the lock
        HandleSet set;
    };
    struct Seen {
        const void* handle = nullptr;
        uint64_t erasures = 0;
    };
    static constexpr size_t kShards = 64;

    Shard& ShardOf(const void* p)
    {
        // Handles are heap blocks: the low bits say little, the bits above a block's size more.
        const uint64_t v = (uint64_t(reinterpret_cast<uintptr_t>(p)) >> 6) * 0x9E3779B97F4A7C15ull;
        return m_shards[size_t(v >> 58)];
    }

    static thread_local Seen t_seen[2];  // by set: the areas, the messages
    const int m_index;
    Shard m_shards[kShards];
};

thread_local SharedHandleSet::Seen SharedHandleSet::t_seen[2];

// The sets are never destroyed, because the exit hook that closes Squish areas checks handles
// after the destructors of function-local statics have run.
SharedHandleSet& LiveAreas()
{
    static auto* set = new SharedHandleSet(0);
    return *set;
}

SharedHandleSet& LiveMessages()
{
    static auto* set = new SharedHandleSet(1);
    return *set;
}

bool g_exitHookRegistered = false;

void CloseSquishAreasAtExit() { SquishCloseAll(); }

}  // namespace

void MbFail(uint16_t code, const char* file, int line)
{
    MbFailSys(code, code == MB_EWRITE ? errno : 0, file, line);
}

void MbFailSys(uint16_t code, int sysError, const char* file, int line)
{
    MbLastError = code;
    MbLastSysError = sysError;
    static const bool trace = std::getenv("LV_MSGBASE_TRACE") != nullptr;
    if (trace)
        std::fprintf(stderr, "msgbase: error %u at %s:%d\n", unsigned(code), file, line);
}

void MbRegisterArea(MbArea* area) { LiveAreas().Insert(area); }
void MbRegisterMessage(MbMessage* msg) { LiveMessages().Insert(msg); }

void MbUnregisterArea(MbArea* area) { LiveAreas().Erase(area); }
void MbUnregisterMessage(MbMessage* msg) { LiveMessages().Erase(msg); }

bool MbAreaIsLive(const MbArea* area)
{
    return area && LiveAreas().Contains(area) && area->signature == kMbAreaSignature;
}

bool MbMessageIsLive(const MbMessage* msg)
{
    return msg && LiveMessages().Contains(msg) && msg->signature == kMbMessageSignature
        && MbAreaIsLive(msg->area);
}

const MbAttributeName kMbAttributeNames[17] = {
    {kAttrLoc, "Loc"},   {kAttrPvt, "Pvt"},   {kAttrRcd, "Rcd"}, {kAttrSnt, "Snt"},
    {kAttrKs, "K/S"},    {kAttrCra, "Cra"},   {kAttrAtt, "Att"}, {kAttrHold, "Hold"},
    {kAttrCreq, "CReq"}, {kAttrDir, "Dir"},   {kAttrFrq, "Frq"}, {kAttrArq, "ARq"},
    {kAttrRrq, "RRq"},   {kAttrUrq, "URq"},   {kAttrScn, "Scn"}, {kAttrOrph, "Orph"},
    {kAttrIntr, "Intr"},
};

std::string MbAttributeText(uint32_t attributes)
{
    std::string text;
    for (const auto& row : kMbAttributeNames) {
        if (attributes & row.bit) {
            text += row.name;
            text += ' ';
        }
    }
    return text;
}

uint32_t MbToNameHash(const char* name)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) {
        unsigned c = *p;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        h = (h << 4) + c;
        uint32_t g = h & 0xF0000000u;
        if (g != 0) {
            h |= g >> 24;
            h |= g;
        }
    }
    return h & 0x7FFFFFFFu;
}

MbReceiverKeyKind MbReceiverKeys(MbArea* area, std::vector<uint32_t>& keys)
{
    keys.clear();
    if (MbCheckArea(area) != 0)
        return MbReceiverKeyKind::None;
    if (area->type == 0) {
        MbOk();
        return MbReceiverKeyKind::None;
    }
    if (area->type == 8)
        return JamReceiverKeys(area, keys) ? MbReceiverKeyKind::JamCrc : MbReceiverKeyKind::None;
    return SquishReceiverKeys(area, keys) ? MbReceiverKeyKind::NameHash : MbReceiverKeyKind::None;
}

int16_t MbStartup(uint16_t record[5])
{
    record[2] = 1;
    if (record[0] >= 2 && record[0] <= 49) {
        record[3] = 2;
        record[4] = 0x0201;
    }
    MbDefaultZone = record[1];
    if (!g_exitHookRegistered) {
        std::atexit(CloseSquishAreasAtExit);
        g_exitHookRegistered = true;
    }
    MbOk();
    return 0;
}

MbArea* MbOpenArea(const char* path, uint16_t mode, uint16_t flags)
{
    if (!path) {
        MB_FAIL(MB_EBADARG);
        return nullptr;
    }
    if (flags & kMbOpenSquish)
        return SquishOpenArea(path, mode, flags);
    if (flags & kMbOpenJam)
        return JamOpenArea(path, mode, flags);
    return MsgDirOpenArea(path, mode, flags);
}

int16_t MbCheckMessage(const MbMessage* msg)
{
    if (!MbMessageIsLive(msg)) {
        MB_FAIL(MB_EBADHANDLE);
        return 1;
    }
    return 0;
}

int16_t MbCheckArea(const MbArea* area)
{
    if (!MbAreaIsLive(area)) {
        MB_FAIL(MB_EBADHANDLE);
        return 1;
    }
    return 0;
}

// The wrappers: check the handle, then call the slot of the handle's own table.
#define MB_AREA_CALL(failValue, slot, ...)                                                     \
    do {                                                                                       \
        if (MbCheckArea(area) != 0)                                                            \
            return failValue;                                                                  \
        return area->ops.slot(__VA_ARGS__);                                                    \
    } while (0)
#define MB_MSG_CALL(failValue, slot, ...)                                                      \
    do {                                                                                       \
        if (MbCheckMessage(msg) != 0)                                                          \
            return failValue;                                                                  \
        return msg->area->ops.slot(__VA_ARGS__);                                               \
    } while (0)

// A base opened for reading only refuses every operation that would write it, here, before its
// format is asked.
#define MB_REFUSE_WRITE(failValue)                                                             \
    do {                                                                                       \
        if (MbCheckArea(area) == 0 && area->readOnly) {                                        \
            MB_FAIL(MB_EREADONLY);                                                             \
            return failValue;                                                                  \
        }                                                                                      \
    } while (0)

int16_t MbCloseArea(MbArea* area) { MB_AREA_CALL(-1, CloseArea, area); }
MbMessage* MbOpenMessage(MbArea* area, uint16_t mode, uint32_t number)
{
    if (mode != kMsgRead)
        MB_REFUSE_WRITE(nullptr);
    MB_AREA_CALL(nullptr, OpenMessage, area, mode, number);
}
int16_t MbCloseMessage(MbMessage* msg) { MB_MSG_CALL(-1, CloseMessage, msg); }
uint32_t MbReadMessage(MbMessage* msg, MbHeader* header, uint32_t offset, uint32_t textBytes,
                       char* text, uint32_t ctrlBytes, char* ctrl)
{
    MB_MSG_CALL(0xFFFFFFFFu, ReadMessage, msg, header, offset, textBytes, text, ctrlBytes, ctrl);
}
int16_t MbWriteMessage(MbMessage* msg, uint16_t append, const MbHeader* header, const char* text,
                       uint32_t textLen, uint32_t totalLen, uint32_t ctrlLen, const char* ctrl)
{
    MB_MSG_CALL(-1, WriteMessage, msg, append, header, text, textLen, totalLen, ctrlLen, ctrl);
}
int16_t MbDeleteMessage(MbArea* area, uint32_t number)
{
    MB_REFUSE_WRITE(-1);
    MB_AREA_CALL(-1, DeleteMessage, area, number);
}
int16_t MbLockBase(MbArea* area)
{
    MB_REFUSE_WRITE(-1);
    MB_AREA_CALL(-1, LockBase, area);
}
int16_t MbUnlockBase(MbArea* area) { MB_AREA_CALL(-1, UnlockBase, area); }
int16_t MbSeekText(MbMessage* msg, uint32_t offset) { MB_MSG_CALL(-1, SeekText, msg, offset); }
uint32_t MbTellText(MbMessage* msg) { MB_MSG_CALL(0xFFFFFFFFu, TellText, msg); }
uint32_t MbNumberToId(MbArea* area, uint32_t number) { MB_AREA_CALL(0xFFFFFFFFu, NumberToId, area, number); }
uint32_t MbIdToNumber(MbArea* area, uint32_t id, uint16_t mode)
{
    MB_AREA_CALL(0u, IdToNumber, area, id, mode);
}
uint32_t MbQueryHighWater(MbArea* area) { MB_AREA_CALL(0xFFFFFFFFu, QueryHighWater, area); }
int16_t MbStoreHighWater(MbArea* area, uint32_t number)
{
    MB_REFUSE_WRITE(-1);
    MB_AREA_CALL(-1, StoreHighWater, area, number);
}
uint32_t MbTextLength(MbMessage* msg) { MB_MSG_CALL(0u, TextLength, msg); }
uint32_t MbControlLength(MbMessage* msg) { MB_MSG_CALL(0u, ControlLength, msg); }
uint32_t MbNextId(MbArea* area) { MB_AREA_CALL(0u, NextId, area); }
uint32_t MbNameHash(MbArea* area, uint32_t number) { MB_AREA_CALL(0u, NameHash, area, number); }
