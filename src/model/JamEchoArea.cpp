// JAM areas: last-read records in <base>.jlr and replies threaded as a chain.
//
// A .jlr file is a run of 16-byte records of four little-endian words: user CRC, user id, last
// read, highest read. The record whose second word is the user key holds the value in its fourth
// word. Records are only rewritten in place, never added: the tosser's user list owns them.
//
// Reply chain: the parent's replies[0] (first reply) names its first answer, and each answer's
// replies[8] (next reply) the next one. Ids are JAM message numbers. A damaged base may hold a
// cycle, so every walk stops at an id it has already visited.

#include <algorithm>
#include <unordered_set>

#include "model/EchoArea.h"
#include "msgbase/Crc32.h"
#include "platform/Bytes.h"
#include "platform/File.h"

namespace {

constexpr size_t kJlrRecord = 16;

std::string JlrPath(const std::string& base) { return base + ".jlr"; }

}  // namespace

uint32_t TJamEchoArea::UserKey(std::string_view userName) const
{
    return JamCrc32(userName.data(), userName.size());
}

bool TJamEchoArea::StoreLastRead(int32_t value, uint32_t key)
{
    const int fd = platform::OpenFile(JlrPath(BasePath()), platform::FileMode::ReadWrite);
    if (fd < 0)
        return false;
    bool stored = false;
    const int64_t size = platform::FileSize(fd);
    unsigned char rec[kJlrRecord];
    for (int64_t off = 0; size > 0 && off + int64_t(kJlrRecord) <= size; off += kJlrRecord) {
        if (platform::ReadAt(fd, uint64_t(off), rec, kJlrRecord) != ssize_t(kJlrRecord))
            break;
        if (platform::Get32LE(rec + 4) != key)  // +4 user id
            continue;
        unsigned char word[4];
        platform::Put32LE(word, uint32_t(value));
        stored = platform::WriteAt(fd, uint64_t(off) + 12, word, 4);  // +12 highest read
        break;
    }
    platform::CloseFile(fd);
    return stored;
}

std::string TJamEchoArea::LastReadFile() const { return JlrPath(BasePath()); }

bool TJamEchoArea::KeepsLastRead(uint32_t key) const
{
    std::string data;
    const std::string path = JlrPath(BasePath());
    if (!platform::ReadWholeFile(path, data))
        return platform::FileExists(path);  // one that cannot be read is a fault, none is not
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t off = 0; off + kJlrRecord <= data.size(); off += kJlrRecord)
        if (platform::Get32LE(p + off + 4) == key)
            return true;
    return false;
}

int32_t TJamEchoArea::LoadLastRead(uint32_t key) const
{
    std::string data;
    if (!platform::ReadWholeFile(JlrPath(BasePath()), data))
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t off = 0; off + kJlrRecord <= data.size(); off += kJlrRecord)
        if (platform::Get32LE(p + off + 4) == key)
            return int32_t(platform::Get32LE(p + off + 12));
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
