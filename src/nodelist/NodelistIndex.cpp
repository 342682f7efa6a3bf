// The index file `lorvanta.ndl`: sources and node records between runs.
//
// NOTES ON THE FORMAT. Stored on disk; never change without a compatibility break. All integers
// little-endian, records packed without gaps.
//
//   offset 0   18 bytes  "LORVANTA NODELIST" and one NUL
//          18  u32       R, number of node records
//          22  u32       S, number of sources
//          26  S times:  u32 L, L bytes of the source name (no terminator),
//                        u16 zone, u16 net, u16 node, u16 point (the main address),
//                        u32 compiled CRC
//          ..  R times:  a 48-byte node record:
//                          0  32 bytes  sysop name, NUL-padded, unterminated when 32 long
//                         32  u16 zone, 34 u16 net, 36 u16 node, 38 u16 point
//                         40  u32 source index (only its low byte counts when read)
//                         44  u32 byte offset of the entry's line in its nodelist
//
// The older form, still read, is "Lorvanta NodeList" and a NUL, u32 R and the R records; its
// sources come from the settings.
//
// Invariants:
// (1) The file is replaced as a whole (written as `lorvanta.ndl.bak`, then the two names are
//     swapped), so a failed or cancelled write leaves the previous index as it was. It is not
//     synced to disk: the index is derived data that a compile rebuilds, and (3) rejects a file
//     torn by a crash. The previous index stays as `lorvanta.ndl.bak` until the next write.
// (2) Records are written in CompareNames order; a loaded file that is not in that order (the
//     older form was sorted by another rule) is sorted after loading.
// (3) A file whose counts or name lengths run past its end is rejected before anything is
//     allocated for them, and loads nothing.

#include "nodelist/NodelistIndex.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nodelist/NodeName.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodelistInternal.h"
#include "platform/Bytes.h"
#include "platform/File.h"
#include "platform/Parallel.h"

namespace nodelist {

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr char kHeader[kHeaderBytes + 1] = "LORVANTA NODELIST";
constexpr char kOldHeader[kHeaderBytes + 1] = "Lorvanta NodeList";
constexpr size_t kRecordBytes = 48;
constexpr size_t kSourceFixedBytes = 4 + 8 + 4;

using platform::Get16LE;
using platform::Get32LE;
using platform::Put16LE;
using platform::Put32LE;

TNodeRecord ReadRecord(const unsigned char* p)
{
    TNodeRecord r;
    r.SetName(std::string_view(reinterpret_cast<const char*>(p), 32));  // 0: name
    r.addr.zone = Get16LE(p + 32);
    r.addr.net = Get16LE(p + 34);
    r.addr.node = Get16LE(p + 36);
    r.addr.point = Get16LE(p + 38);
    r.source = Get32LE(p + 40) & 0xFF;
    r.offset = Get32LE(p + 44);
    return r;
}

// Whether a TNodeRecord in memory has the bytes of the record on disk.
constexpr bool kRecordsAsStored = std::endian::native == std::endian::little && sizeof(TNodeRecord) == kRecordBytes &&
                                  offsetof(TNodeRecord, addr) == 32 && sizeof(TFidoAddr) == 8 &&
                                  offsetof(TFidoAddr, net) == 2 && offsetof(TFidoAddr, node) == 4 &&
                                  offsetof(TFidoAddr, point) == 6 && offsetof(TNodeRecord, source) == 40 &&
                                  offsetof(TNodeRecord, offset) == 44;

void WriteRecord(unsigned char* p, const TNodeRecord& r)
{
    std::memcpy(p, r.name, 32);  // 0: name
    Put16LE(p + 32, r.addr.zone);
    Put16LE(p + 34, r.addr.net);
    Put16LE(p + 36, r.addr.node);
    Put16LE(p + 38, r.addr.point);
    Put32LE(p + 40, r.source);
    Put32LE(p + 44, r.offset);
}

// A new index written beside the old one, into the spare file `lorvanta.ndl.bak`, and put in its
// place by Commit(): the two names are swapped, so the spare then holds the previous index and
// the next write reuses its room. On every other way out the spare is removed and the index is
// untouched.
//
// Why a spare and not a fresh file renamed over the old one: freeing the old file's blocks is
// the dearest step of a replace on a file system that discards freed blocks at once (several
// milliseconds for an index of a world list, more than the whole write), and a spare frees none.
// Like a rename over an old file, Commit() starts the writeback of the new index before it is
// named, so the disk is not left with the name on unwritten data; the index is not synced, as it
// can always be compiled again and a file torn by a crash fails the checks of the load. Where
// names cannot be swapped (or there is no old index) the spare is renamed over the index.
class TReplacement {
public:
    explicit TReplacement(const std::string& path)
        : m_target(platform::ResolvePath(path)), m_spare(SpareIndexPath(m_target))
    {
    }
    ~TReplacement()
    {
        if (m_fd >= 0)
            platform::CloseFile(m_fd);
        if (!m_committed)
            platform::RemoveFile(m_spare);
    }
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    bool Open()
    {
        // Written over from the start and cut to length at the end: truncating it first would
        // free its blocks, which is what the spare is for not to do.
        m_fd = platform::OpenFileExact(m_spare, platform::FileMode::OpenOrCreate);
        return m_fd >= 0;
    }
    bool Write(std::string_view bytes)
    {
        m_size += bytes.size();
        return platform::WriteFile(m_fd, bytes.data(), bytes.size());
    }
    bool Commit()
    {
        bool written = platform::TruncateFile(m_fd, m_size);
        if (written)
            platform::StartWriteback(m_fd);
        written = platform::CloseFile(m_fd) == 0 && written;
        m_fd = -1;
        if (!written)
            return false;
        if (platform::FileExists(m_target) && platform::ExchangeFiles(m_spare, m_target))
            m_committed = true;
        else
            m_committed = platform::RenameFile(m_spare, m_target);
        return m_committed;
    }

private:
    std::string m_target;
    std::string m_spare;
    int m_fd = -1;
    uint64_t m_size = 0;
    bool m_committed = false;
};

// The sort key of a record: its first twelve name bytes folded, as big-endian numbers, so that
// keys compare the way CompareNamesFolded does on those bytes. The bytes past the name's end count
// as zeros, and folding keeps every other byte non-zero, so a shorter name sorts first. Ties of
// both numbers are settled by CompareNames, then by list position.
struct TNameKey {
    uint64_t head;  ///< folded name bytes 0..7
    uint32_t tail;  ///< folded name bytes 8..11
    uint32_t pos;   ///< index of the record
};

// `fold` is FoldNameByte as a table.
TNameKey MakeNameKey(const TNodeRecord& r, uint32_t pos, const unsigned char* fold)
{
    uint64_t head = 0;
    uint32_t tail = 0;
    // Without a branch per byte: `live` drops to 0 at the first NUL and zeros every byte after it.
    uint32_t live = 1;
    for (unsigned j = 0; j < 8; ++j) {
        const auto c = static_cast<unsigned char>(r.name[j]);
        live &= c != 0;
        head = (head << 8) | (fold[c] & (0u - live));
    }
    for (unsigned j = 8; j < 12; ++j) {
        const auto c = static_cast<unsigned char>(r.name[j]);
        live &= c != 0;
        tail = (tail << 8) | (fold[c] & (0u - live));
    }
    return TNameKey{head, tail, pos};
}

bool NameKeyLess(const std::vector<TNodeRecord>& recs, const TNameKey& a, const TNameKey& b)
{
    if (a.head != b.head)
        return a.head < b.head;
    if (a.tail != b.tail)
        return a.tail < b.tail;
    const TNodeRecord& x = recs[a.pos];
    const TNodeRecord& y = recs[b.pos];
    // The same 32 bytes are the same name; most ties are a name that the list holds twice.
    if (std::memcmp(x.name, y.name, sizeof x.name) != 0) {
        if (int r = CompareNames(x.Name(), y.Name()))
            return r < 0;
    }
    return a.pos < b.pos;
}

constexpr unsigned kDigitBits = 11;
constexpr size_t kDigits = (64 + kDigitBits - 1) / kDigitBits;
constexpr size_t kBuckets = size_t(1) << kDigitBits;

// The keys of records [from, to) into keys[from, to), in NameKeyLess order, with spare[from, to)
// and `counts` (kDigits * kBuckets) as room to work; nothing is allocated, so several ranges can be
// sorted side by side. The keys are made in one pass over the records and put in the order of
// their head by a stable radix sort (six passes of eleven bits, least significant first), which
// leaves keys with equal heads in list order; only those runs are then sorted by the rest of
// NameKeyLess. No step but a tie of both numbers reads the records out of order.
void SortNameKeys(const std::vector<TNodeRecord>& recs, size_t from, size_t to, const unsigned char* fold,
                  TNameKey* keys, TNameKey* spare, uint32_t* counts)
{
    const size_t n = to - from;
    TNameKey* cur = keys + from;
    TNameKey* other = spare + from;
    auto digit = [](uint64_t head, size_t d) { return size_t(head >> (kDigitBits * d)) & (kBuckets - 1); };
    std::fill(counts, counts + kDigits * kBuckets, 0u);
    for (size_t i = 0; i < n; ++i) {
        cur[i] = MakeNameKey(recs[from + i], uint32_t(from + i), fold);
        for (size_t d = 0; d < kDigits; ++d)
            ++counts[d * kBuckets + digit(cur[i].head, d)];
    }
    for (size_t d = 0; d < kDigits && n > 0; ++d) {
        uint32_t* count = counts + d * kBuckets;
        if (count[digit(cur[0].head, d)] == n)
            continue;  // every key has the same digit here: the pass would change nothing
        uint32_t sum = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            uint32_t c = count[b];
            count[b] = sum;
            sum += c;
        }
        for (size_t i = 0; i < n; ++i)
            other[count[digit(cur[i].head, d)]++] = cur[i];
        std::swap(cur, other);
    }
    if (cur != keys + from)
        std::memcpy(keys + from, cur, n * sizeof(TNameKey));
    cur = keys + from;
    auto less = [&](const TNameKey& a, const TNameKey& b) { return NameKeyLess(recs, a, b); };
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && cur[j].head == cur[i].head)
            ++j;
        if (j - i > 1)
            std::sort(cur + i, cur + j, less);
        i = j;
    }
}

std::vector<TNodelistSource> SourcesFromSettings(const TNodelistIndex& index,
                                                 const std::vector<std::string>& names)
{
    std::vector<TNodelistSource> out;
    for (const std::string& name : names)
        if (!name.empty())
            out.push_back(MakeNodelistSource(index, name, TFidoAddr{}));
    return out;
}

}  // namespace

std::string_view TNodeRecord::Name() const
{
    const void* nul = std::memchr(name, '\0', sizeof name);
    return std::string_view(name, nul ? size_t(static_cast<const char*>(nul) - name) : sizeof name);
}

void TNodeRecord::SetName(std::string_view text)
{
    static_assert(sizeof name == 32);
    const size_t n = std::min(text.size(), sizeof name);
    std::memset(name, 0, sizeof name);
    if (n)
        std::memcpy(name, text.data(), n);
    // A name ends at a NUL: the bytes from the first one on are cleared. Every compiled line
    // passes here, so the NUL is looked for in the 32 bytes at once rather than byte by byte.
    uint32_t nuls = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + 16));
    nuls = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, zero))) |
           (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, zero))) << 16);
#else
    for (size_t i = 0; i < sizeof name; ++i)
        nuls |= uint32_t(name[i] == '\0') << i;
#endif
    nuls &= uint32_t((uint64_t(1) << n) - 1);  // the NULs of the text, not the padding
    if (nuls) {
        const size_t first = size_t(__builtin_ctz(nuls));
        std::memset(name + first, 0, n - first);
    }
}

std::string SpareIndexPath(const std::string& indexPath) { return indexPath + ".bak"; }

std::string IndexFilePath(const std::string& programDir)
{
    return programDir.empty() ? std::string("lorvanta.ndl") : platform::JoinPath(programDir, "lorvanta.ndl");
}

TNodelistSource MakeNodelistSource(const TNodelistIndex& index, std::string name, TFidoAddr mainAddr)
{
    TNodelistSource s;
    s.currentCrc = FileCrc(ResolveNodelistName(index.nodelistPath, name));
    s.name = std::move(name);
    s.mainAddr = mainAddr;
    return s;
}

void SortNodeRecords(TNodelistIndex& index)
{
    std::vector<TNodeRecord>& recs = index.records;
    const size_t n = recs.size();
    unsigned char fold[256];
    for (int c = 0; c < 256; ++c)
        fold[c] = FoldNameByte(static_cast<unsigned char>(c));
    // A world list has tens of thousands of names: four quarters are sorted side by side (they
    // share nothing but read-only records) and then merged, the first two merges side by side
    // too. All the room they need is taken here, so the tasks allocate nothing and cannot fail;
    // the keys are left uninitialized, as each is written before it is read.
    constexpr size_t kParts = 4;
    constexpr size_t kParallelFrom = 8192;
    std::unique_ptr<TNameKey[]> keys(new TNameKey[n]);
    std::unique_ptr<TNameKey[]> spare(new TNameKey[n]);
    std::vector<uint32_t> counts((n < kParallelFrom ? 1 : kParts) * kDigits * kBuckets);
    auto less = [&](const TNameKey& a, const TNameKey& b) { return NameKeyLess(recs, a, b); };
    if (n < kParallelFrom) {
        SortNameKeys(recs, 0, n, fold, keys.get(), spare.get(), counts.data());
    } else {
        auto at = [&](size_t quarter) { return n * quarter / kParts; };
        platform::RunShared(kParts, [&](size_t q) {
            SortNameKeys(recs, at(q), at(q + 1), fold, keys.get(), spare.get(), counts.data() + q * kDigits * kBuckets);
        });
        // Pairs of quarters into `spare`, then the two halves back into `keys`: every merge has
        // room of its own to write to, so none needs a buffer of its own.
        TNameKey* k = keys.get();
        TNameKey* s = spare.get();
        platform::RunShared(2, [&](size_t half) {
            const size_t q = 2 * half;
            std::merge(k + at(q), k + at(q + 1), k + at(q + 1), k + at(q + 2), s + at(q), less);
        });
        std::merge(s + at(0), s + at(2), s + at(2), s + at(4), k, less);
    }

    // The records are put in key order where they stand, one cycle of the permutation at a time
    // (a second array of them would be as large again, and fresh memory costs a fault a page).
    // The cycles are followed through `from`, the key positions alone, which is small enough to
    // stay cached; the records of a cycle are asked for a few steps before they are moved. An
    // entry that names its own index marks a record in its place.
    auto* from = reinterpret_cast<uint32_t*>(spare.get());
    for (size_t i = 0; i < n; ++i)
        from[i] = keys[i].pos;
    keys.reset();
    constexpr unsigned kAhead = 8;
    for (size_t i = 0; i < n; ++i) {
        if (from[i] == i)
            continue;
        uint32_t ahead = from[i];
        for (unsigned k = 0; k < kAhead; ++k)
            ahead = from[ahead];
        const TNodeRecord first = recs[i];
        size_t to = i;
        while (true) {
            __builtin_prefetch(&recs[ahead]);
            __builtin_prefetch(reinterpret_cast<const char*>(&recs[ahead]) + sizeof(TNodeRecord) - 1);
            ahead = from[ahead];
            const size_t next = from[to];
            from[to] = uint32_t(to);
            if (next == i) {
                recs[to] = first;
                break;
            }
            recs[to] = recs[next];
            to = next;
        }
    }
    index.recordsSorted = true;
}

const char* ToString(TIndexLoadStatus status)
{
    switch (status) {
    case TIndexLoadStatus::Loaded: return "index loaded";
    case TIndexLoadStatus::LoadedOldForm: return "index of the older form loaded";
    case TIndexLoadStatus::NoIndexFile: return "no index file";
    case TIndexLoadStatus::UnknownHeader: return "not a nodelist index (unknown header)";
    case TIndexLoadStatus::Damaged: return "nodelist index damaged (counts run past its end)";
    case TIndexLoadStatus::ReadError: return "nodelist index could not be read";
    }
    return "?";
}

const char* ToString(TIndexWriteStatus status)
{
    switch (status) {
    case TIndexWriteStatus::Written: return "index written";
    case TIndexWriteStatus::Cancelled: return "writing the index was cancelled";
    case TIndexWriteStatus::CannotWrite: return "the index file could not be written";
    }
    return "?";
}

TIndexLoadStatus LoadIndexFile(TNodelistIndex& index, const std::string& path,
                               const std::vector<std::string>& settingsLists)
{
    int fd = platform::OpenFile(path, platform::FileMode::Read);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return TIndexLoadStatus::ReadError;
        index.sources = SourcesFromSettings(index, settingsLists);
        index.records.clear();
        index.recordsSorted = true;
        return TIndexLoadStatus::NoIndexFile;
    }
    index.ndlPath = path;
    // Read to the end rather than trusting the size the file claims; whatever is held is what the
    // file really contains, so no count inside it can make this allocate more.
    std::string data;
    bool ok = true;
    char buf[65536];
    while (true) {
        ssize_t got = platform::ReadFile(fd, buf, sizeof buf);
        if (got < 0) {
            ok = false;
            break;
        }
        data.append(buf, size_t(got));
        if (size_t(got) < sizeof buf)
            break;
    }
    platform::CloseFile(fd);
    if (!ok)
        return TIndexLoadStatus::ReadError;

    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    if (n < kHeaderBytes)
        return TIndexLoadStatus::UnknownHeader;
    bool current = std::memcmp(p, kHeader, kHeaderBytes) == 0;
    bool old = std::memcmp(p, kOldHeader, kHeaderBytes) == 0;
    if (!current && !old)
        return TIndexLoadStatus::UnknownHeader;

    size_t pos = kHeaderBytes;
    if (n - pos < (current ? 8u : 4u))
        return TIndexLoadStatus::Damaged;
    const uint32_t recordCount = Get32LE(p + pos);
    pos += 4;
    std::vector<TNodelistSource> sources;
    if (current) {
        const uint32_t sourceCount = Get32LE(p + pos);
        pos += 4;
        if (sourceCount > (n - pos) / kSourceFixedBytes)
            return TIndexLoadStatus::Damaged;
        sources.reserve(sourceCount);
        for (uint32_t i = 0; i < sourceCount; ++i) {
            if (n - pos < 4)
                return TIndexLoadStatus::Damaged;
            uint32_t len = Get32LE(p + pos);
            pos += 4;
            if (len > n - pos || n - pos - len < 12)
                return TIndexLoadStatus::Damaged;
            TNodelistSource s;
            s.name.assign(reinterpret_cast<const char*>(p + pos), len);
            pos += len;
            s.mainAddr.zone = Get16LE(p + pos);
            s.mainAddr.net = Get16LE(p + pos + 2);
            s.mainAddr.node = Get16LE(p + pos + 4);
            s.mainAddr.point = Get16LE(p + pos + 6);
            s.compiledCrc = Get32LE(p + pos + 8);
            pos += 12;
            sources.push_back(std::move(s));
        }
    }
    if (recordCount > (n - pos) / kRecordBytes)
        return TIndexLoadStatus::Damaged;

    std::vector<TNodeRecord> records;
    records.reserve(recordCount);
    for (uint32_t i = 0; i < recordCount; ++i, pos += kRecordBytes)
        records.push_back(ReadRecord(p + pos));

    if (current) {
        for (TNodelistSource& s : sources)
            s.currentCrc = FileCrc(ResolveNodelistName(index.nodelistPath, s.name));
    } else {
        sources = SourcesFromSettings(index, settingsLists);
    }
    index.sources = std::move(sources);
    index.records = std::move(records);
    index.recordsSorted = false;
    bool inOrder = std::is_sorted(index.records.begin(), index.records.end(),
                                  [](const TNodeRecord& a, const TNodeRecord& b) {
                                      return CompareNames(a.Name(), b.Name()) < 0;
                                  });
    if (inOrder)
        index.recordsSorted = true;
    else
        SortNodeRecords(index);
    return current ? TIndexLoadStatus::Loaded : TIndexLoadStatus::LoadedOldForm;
}

TIndexWriteStatus WriteIndexFile(TNodelistIndex& index, TProgressControl* progress)
{
    if (progress) {
        if (!progress->Alive())
            return TIndexWriteStatus::Cancelled;
        progress->SetRange(0, 100);
    }
    if (index.ndlPath.empty())
        return TIndexWriteStatus::CannotWrite;
    if (!index.recordsSorted)
        SortNodeRecords(index);

    std::string data;
    data.resize(kHeaderBytes + 8);
    auto* p = reinterpret_cast<unsigned char*>(data.data());
    std::memcpy(p, kHeader, kHeaderBytes);
    Put32LE(p + 18, uint32_t(index.records.size()));
    Put32LE(p + 22, uint32_t(index.sources.size()));
    for (const TNodelistSource& s : index.sources) {
        unsigned char fixed[12];
        Put32LE(fixed, uint32_t(s.name.size()));
        data.append(reinterpret_cast<char*>(fixed), 4);
        data += s.name;
        Put16LE(fixed + 0, s.mainAddr.zone);
        Put16LE(fixed + 2, s.mainAddr.net);
        Put16LE(fixed + 4, s.mainAddr.node);
        Put16LE(fixed + 6, s.mainAddr.point);
        Put32LE(fixed + 8, s.compiledCrc);
        data.append(reinterpret_cast<char*>(fixed), 12);
    }

    TReplacement file(index.ndlPath);
    if (!file.Open() || !file.Write(data))
        return TIndexWriteStatus::CannotWrite;
    // The records go out in blocks, so the whole file never needs to be held at once. Where the
    // records in memory are laid out as on disk, the blocks are written straight from them.
    const size_t count = index.records.size();
    // 8192 records (384 KiB) a write: fewer, larger writes cost the kernel less.
    const size_t blockRecords = std::min<size_t>(count, 8192);
    std::unique_ptr<unsigned char[]> blockBytes(kRecordsAsStored ? nullptr
                                                                 : new unsigned char[blockRecords * kRecordBytes]);
    internal::TPercentSteps steps(count);
    for (size_t i = 0; i < count;) {
        const size_t first = i;
        size_t inBlock = 0;
        for (; inBlock < blockRecords && i < count; ++inBlock, ++i) {
            if (progress) {
                if (!progress->Alive())
                    return TIndexWriteStatus::Cancelled;
                if (steps.Reached(i))
                    progress->SetPos(steps.Percent());
            }
            if (!kRecordsAsStored)
                WriteRecord(blockBytes.get() + inBlock * kRecordBytes, index.records[i]);
        }
        const void* block = kRecordsAsStored ? static_cast<const void*>(&index.records[first]) : blockBytes.get();
        if (!file.Write(std::string_view(static_cast<const char*>(block), inBlock * kRecordBytes)))
            return TIndexWriteStatus::CannotWrite;
    }
    return file.Commit() ? TIndexWriteStatus::Written : TIndexWriteStatus::CannotWrite;
}

}  // namespace nodelist
