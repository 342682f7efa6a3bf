// The reader of Fastecho's binary configuration file.
//
// NOTES ON THE DESIGN
//
// The file (little-endian, packed) is a fixed header, a run of extension blocks, the node records
// and then the area records. Only the fields below are used; everything else is skipped.
//
//   Header, 4644 bytes:
//     offset    6  u16  number of node records
//     offset    8  u16  number of area records
//     offset 3250  u8   number of AKAs
//     offset 4638  u16  size of one node record
//     offset 4640  u32  total size of the extension blocks after the header
//   Extension block (at 4644, then each after the previous one, while inside the total):
//     offset    0  u16  block type; type 7 holds the AKAs
//     offset    2  u32  size of the block's data, which follows the 6-byte head
//     AKA record (type 7), 42 bytes each, as many as the header's AKA count:
//       offset  0  u16 zone, 2 u16 net, 4 u16 node, 6 u16 point
//   Node records: at 4644 + extension total, node count x node record size bytes, skipped.
//   Area record, 190 bytes each, right after the node records:
//     offset    0  area name (echo tag), zero-terminated, up to offset 60
//     offset   60  u8   index of the area's AKA
//     offset   61  u8   group number, 0..31 for the groups A..Z, 1..6
//     offset   62  u8   high four bits: area type (0x00 echomail, 0x20/0x30/0x40 bad, dupe,
//                       local, anything else netmail); low four bits: storage (1 *.msg,
//                       2 Squish, 3 JAM, anything else no base)
//     offset   82  base path, zero-terminated, up to offset 138
//     offset  138  description, zero-terminated, up to the end of the record
//
// Invariants:
//  (1) No byte outside the file is read: every read is bounded by the file's size, and sums of
//      offsets are computed in 64 bits so that no count can wrap them.
//  (2) An extension block whose head or data run past the extension total or the file end ends
//      the reading: the file is inconsistent before its first area record, so it gives none.
//  (3) The area records are read while whole records remain; a short file keeps the areas read
//      before its end (status Truncated).
//  (4) A string field without its terminating zero ends at its field's end.

#include <array>

#include "charset/Recode.h"
#include "config/TosserConfig.h"
#include "platform/Bytes.h"
#include "platform/File.h"

namespace {

using platform::Get16LE;
using platform::Get32LE;

// Stored on disk by Fastecho; never change.
constexpr size_t kHeaderSize = 4644;
constexpr size_t kNodeCountOffset = 6;
constexpr size_t kAreaCountOffset = 8;
constexpr size_t kAkaCountOffset = 3250;
constexpr size_t kNodeRecordSizeOffset = 4638;
constexpr size_t kExtensionTotalOffset = 4640;
constexpr size_t kBlockHeadSize = 6;
constexpr uint16_t kAkaBlockType = 7;
constexpr size_t kAkaRecordSize = 42;
constexpr size_t kAreaRecordSize = 190;
constexpr size_t kNameOffset = 0;
constexpr size_t kAkaIndexOffset = 60;
constexpr size_t kGroupOffset = 61;
constexpr size_t kTypeOffset = 62;
constexpr size_t kPathOffset = 82;
constexpr size_t kDescriptionOffset = 138;
constexpr const char kGroupLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456";

class FileReader {
public:
    explicit FileReader(const std::string& path) : m_fd(platform::OpenRegularFile(path))
    {
        if (m_fd >= 0)
            m_size = platform::FileSize(m_fd);
    }
    ~FileReader()
    {
        if (m_fd >= 0)
            platform::CloseFile(m_fd);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool IsOpen() const { return m_fd >= 0 && m_size >= 0; }
    // Reads exactly `n` bytes at `offset`; false when the file holds fewer.
    bool Read(uint64_t offset, unsigned char* buf, size_t n) const
    {
        if (offset > uint64_t(m_size) || uint64_t(m_size) - offset < n)
            return false;
        return platform::ReadAt(m_fd, offset, buf, n) == static_cast<ssize_t>(n);
    }

private:
    int m_fd = -1;
    int64_t m_size = -1;
};

// A zero-terminated string inside [begin, end) of a record, OEM text turned into ANSI.
std::string FieldString(const unsigned char* record, size_t begin, size_t end)
{
    size_t n = 0;
    while (begin + n < end && record[begin + n] != 0)
        ++n;
    return charset::OemToChar(std::string(reinterpret_cast<const char*>(record + begin), n));
}

// The AKAs of the extension blocks. False when a block runs past the total or the file.
bool ReadAkas(const FileReader& file, uint32_t total, size_t akaCount, std::vector<TFidoAddr>& akas)
{
    uint64_t walked = 0;
    while (walked < total) {
        unsigned char head[kBlockHeadSize];
        if (total - walked < kBlockHeadSize || !file.Read(kHeaderSize + walked, head, sizeof head))
            return false;
        const uint16_t type = Get16LE(head + 0);
        const uint32_t size = Get32LE(head + 2);
        const uint64_t data = kHeaderSize + walked + kBlockHeadSize;
        if (uint64_t(size) > total - walked - kBlockHeadSize)
            return false;
        if (type == kAkaBlockType) {
            for (size_t i = 0; i < akaCount && (i + 1) * kAkaRecordSize <= size; ++i) {
                unsigned char rec[8];
                if (!file.Read(data + i * kAkaRecordSize, rec, sizeof rec))
                    return false;
                akas.push_back({Get16LE(rec + 0), Get16LE(rec + 2), Get16LE(rec + 4), Get16LE(rec + 6)});
            }
        }
        walked += kBlockHeadSize + uint64_t(size);
    }
    return true;
}

}  // namespace

TTosserReadResult ReadFastechoConfig(const std::string& path, const TTosserReadContext& context)
{
    TTosserReadResult result;
    FileReader file(path);
    if (!file.IsOpen()) {
        result.status = TosserReadStatus::CannotOpen;
        return result;
    }
    std::array<unsigned char, kHeaderSize> header;
    if (!file.Read(0, header.data(), header.size())) {
        result.status = TosserReadStatus::Truncated;
        return result;
    }
    const uint16_t nodeCount = Get16LE(&header[kNodeCountOffset]);
    const uint16_t areaCount = Get16LE(&header[kAreaCountOffset]);
    const uint8_t akaCount = header[kAkaCountOffset];
    const uint16_t nodeRecordSize = Get16LE(&header[kNodeRecordSizeOffset]);
    const uint32_t extensionTotal = Get32LE(&header[kExtensionTotalOffset]);

    std::vector<TFidoAddr> akas;
    if (!ReadAkas(file, extensionTotal, akaCount, akas)) {
        result.status = TosserReadStatus::Truncated;
        return result;
    }

    uint64_t offset = kHeaderSize + uint64_t(extensionTotal) + uint64_t(nodeCount) * nodeRecordSize;
    std::array<unsigned char, kAreaRecordSize> rec;
    for (unsigned i = 0; i < areaCount; ++i, offset += kAreaRecordSize) {
        if (!file.Read(offset, rec.data(), rec.size())) {
            result.status = TosserReadStatus::Truncated;
            break;
        }
        const uint8_t akaIndex = rec[kAkaIndexOffset];
        const uint8_t group = rec[kGroupOffset];
        const uint8_t typeByte = rec[kTypeOffset];

        TAreaRecord area;
        area.tag = FieldString(rec.data(), kNameOffset, kAkaIndexOffset);
        area.path = SubstitutePath(FieldString(rec.data(), kPathOffset, kDescriptionOffset), context);
        // A record without a path names no base: opened, it would make one in the folder the
        // program runs in (a *.msg area in "/").
        if (area.path.empty())
            continue;
        area.description = FieldString(rec.data(), kDescriptionOffset, kAreaRecordSize);
        if (group < 32)
            area.group = std::string(1, kGroupLetters[group]);
        area.address = akaIndex < akas.size() ? akas[akaIndex] : context.mainAddress;
        switch (typeByte & 0xF0) {
        case 0x00:
            area.kind = 1;
            area.flags = kMbOpenEcho;
            break;
        case 0x20:
        case 0x30:
        case 0x40:
            area.kind = 2;
            area.flags = kMbOpenEcho;
            break;
        default:
            area.kind = 0;
            area.flags = 0;  // netmail: see AreaKeyword in TosserConfig.cpp
            break;
        }
        switch (typeByte & 0x0F) {
        case 3:
            area.flags |= kMbOpenJam;
            break;
        case 2:
            area.flags |= kMbOpenSquish;
            break;
        case 1:
            area.flags |= kMbOpenMsgDir;
            if (area.path.empty() || area.path.back() != '/')
                area.path += '/';
            break;
        default:
            continue;
        }
        result.areas.push_back(std::move(area));
    }
    return result;
}
