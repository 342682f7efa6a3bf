// Squish areas: the last-read value in <base>.sql (one 32-bit word per user key) and up to nine
// reply links in the header's reply slots. The read mark is an attribute bit of our own that Squish
// stores with the others.

#include <algorithm>

#include "model/EchoArea.h"
#include "model/ModelInternal.h"

namespace {

std::string SqlPath(const std::string& base) { return base + ".sql"; }

}  // namespace

uint32_t TSqEchoArea::UserKey(std::string_view) const { return 0; }

bool TSqEchoArea::StoreLastRead(int32_t value, uint32_t key)
{
    return model_internal::WriteLittleEndianAt(SqlPath(BasePath()), uint64_t(key) * 4, 4,
                                               uint32_t(value));
}

std::string TSqEchoArea::LastReadFile() const { return SqlPath(BasePath()); }

int32_t TSqEchoArea::LoadLastRead(uint32_t key) const
{
    uint32_t value = 0;
    if (!model_internal::ReadLittleEndianAt(SqlPath(BasePath()), uint64_t(key) * 4, 4, value))
        return 0;
    return int32_t(value);
}

bool TSqEchoArea::LinkReply(const TEchoMessage& reply)
{
    uint32_t id = 0, parent = 0;
    MbHeader hdr{};
    if (!ReplyAndParent(reply, id, parent, hdr))
        return false;
    for (uint32_t& slot : hdr.replies) {
        if (slot == id)
            return true;
        if (slot == 0) {
            slot = id;
            return WriteHeader(parent, hdr);
        }
    }
    return false;  // all nine slots taken
}

void TSqEchoArea::CollectReplies(const MbHeader& parent, std::vector<uint32_t>& ids) const
{
    for (uint32_t id : parent.replies)
        if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
}

void TSqEchoArea::SetReadMark(MbHeader& header, bool read) const
{
    if (read)
        header.attributes |= kAttrSquishRead;
    else
        header.attributes &= ~kAttrSquishRead;
}

bool TSqEchoArea::ReadMark(const MbHeader& header) const
{
    return (header.attributes & kAttrSquishRead) != 0;
}
