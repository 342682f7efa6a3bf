// JAM areas: last-read records in <base>.jlr and replies threaded as a chain.
//
// A .jlr file is a run of 16-byte records of four little-endian words, as every JAM program
// keeps them:
//      0  4  user CRC: the JAM CRC of the user's name (the key)
//      4  4  user id: the BBS's number of the user; readers without a user list put the CRC here
//      8  4  last read: the JAM number of the message last read
//     12  4  highest read: the highest JAM number read
// Stored on disk and shared with the tosser and other readers: never change an offset. A user is
// found by the first word; a mark is stored into the third, and into the fourth when it is
// higher; a user without a record gets one appended (user id = the CRC). A trailing piece of a
// record is no record: a new one goes where it starts.
//
// Reply chain: the parent's replies[0] (first reply) names its first answer, and each answer's
// replies[8] (next reply) the next one. Ids are JAM message numbers. A damaged base may hold a
// cycle, so every walk stops at an id it has already visited.

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "model/EchoArea.h"
#include "msgbase/Crc32.h"
#include "platform/Bytes.h"
#include "platform/File.h"

namespace {

constexpr size_t kJlrRecord = 16;
constexpr size_t kJlrUserCrc = 0;
constexpr size_t kJlrUserId = 4;
constexpr size_t kJlrLastRead = 8;
constexpr size_t kJlrHighRead = 12;

std::string JlrPath(const std::string& base) { return base + ".jlr"; }

}  // namespace

TJamEchoArea::TJamEchoArea(std::string tag, std::string basePath, uint16_t flags, uint16_t mode,
                           uint32_t addrZoneNet, uint32_t addrNodePoint, std::string description,
                           std::string group, int typeCode)
    : TEchoArea(std::move(tag), std::move(basePath), flags, mode, addrZoneNet, addrNodePoint,
                std::move(description), std::move(group), typeCode)
{
}

void TJamEchoArea::BaseOpened() const
{
    if (!platform::FileExists(JlrPath(BasePath()))) {
        const int fd = platform::OpenFile(JlrPath(BasePath()), platform::FileMode::OpenOrCreate);
        if (fd >= 0)
            platform::CloseFile(fd);
    }
}

uint32_t TJamEchoArea::UserKey(std::string_view userName) const
{
    return JamCrc32(userName.data(), userName.size());
}

bool TJamEchoArea::StoreLastRead(int32_t value, uint32_t key)
{
    const int fd = platform::OpenFile(JlrPath(BasePath()), platform::FileMode::OpenOrCreate);
    if (fd < 0)
        return false;
    const int64_t size = platform::FileSize(fd);
    bool stored = false;
    int64_t off = 0;
    unsigned char rec[kJlrRecord];
    for (; size > 0 && off + int64_t(kJlrRecord) <= size; off += kJlrRecord) {
        if (platform::ReadAt(fd, uint64_t(off), rec, kJlrRecord) != ssize_t(kJlrRecord)) {
            platform::CloseFile(fd);
            return false;
        }
        if (platform::Get32LE(rec + kJlrUserCrc) == key)
            break;
    }
    const uint32_t mark = uint32_t(value);
    if (size >= 0 && off + int64_t(kJlrRecord) <= size) {
        // The user's own record: the last-read word, and the highest-read word when it is passed.
        unsigned char words[8];
        platform::Put32LE(words, mark);
        const bool higher = mark > platform::Get32LE(rec + kJlrHighRead);
        platform::Put32LE(words + 4, higher ? mark : platform::Get32LE(rec + kJlrHighRead));
        stored = platform::WriteAt(fd, uint64_t(off) + kJlrLastRead, words, higher ? 8 : 4);
    } else if (size >= 0) {
        platform::Put32LE(rec + kJlrUserCrc, key);
        platform::Put32LE(rec + kJlrUserId, key);
        platform::Put32LE(rec + kJlrLastRead, mark);
        platform::Put32LE(rec + kJlrHighRead, mark);
        stored = platform::WriteAt(fd, uint64_t(off), rec, kJlrRecord);
    }
    return platform::CloseFile(fd) == 0 && stored;
}

std::string TJamEchoArea::LastReadFile() const { return JlrPath(BasePath()); }

int32_t TJamEchoArea::LoadLastRead(uint32_t key) const
{
    std::string data;
    if (!platform::ReadWholeFile(JlrPath(BasePath()), data))
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t off = 0; off + kJlrRecord <= data.size(); off += kJlrRecord)
        if (platform::Get32LE(p + off + kJlrUserCrc) == key)
            return int32_t(platform::Get32LE(p + off + kJlrLastRead));
    return 0;
}

bool TJamEchoArea::LinkReply(const TEchoMessage& reply)
{
    uint32_t id = 0, number = 0;
    MbHeader hdr{};
    if (!ReplyAndParent(reply, id, number, hdr))
        return false;
    // The parent's link is its first reply; every later message's is its next reply.
    int slot = 0;
    std::unordered_set<uint32_t> visited{reply.header.replyTo};
    for (;;) {
        const uint32_t next = hdr.replies[slot];
        if (next == id)
            return true;
        if (next == 0)
            break;
        if (!visited.insert(next).second)
            return false;
        const uint32_t nextNumber = NumberOfId(next);
        MbHeader nextHdr{};
        if (nextNumber == 0 || !ReadHeaderInto(nextNumber, nextHdr))
            return false;
        number = nextNumber;
        hdr = nextHdr;
        slot = 8;
    }
    hdr.replies[slot] = id;
    return WriteHeader(number, hdr);
}

void TJamEchoArea::CollectReplies(const MbHeader& parent, std::vector<uint32_t>& ids) const
{
    std::unordered_set<uint32_t> visited;
    uint32_t id = parent.replies[0];
    while (id != 0 && visited.insert(id).second) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
        const uint32_t number = NumberOfId(id);
        MbHeader hdr{};
        if (number == 0 || !ReadHeaderInto(number, hdr))
            break;
        id = hdr.replies[8];
    }
}

void TJamEchoArea::SetReadMark(MbHeader& header, bool read) const { header.replies[7] = read ? 1 : 0; }

bool TJamEchoArea::ReadMark(const MbHeader& header) const { return header.replies[7] != 0; }
