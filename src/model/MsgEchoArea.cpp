// *.msg areas: last-read values in the directory's `lastread` file (one 16-bit word per user key)
// and one reply link, the parent's first reply.

#include <algorithm>

#include "model/EchoArea.h"
#include "model/ModelInternal.h"

namespace {

std::string LastReadPath(const std::string& dir)
{
    if (!dir.empty() && dir.back() != '/')
        return dir + "/lastread";
    return dir + "lastread";
}

}  // namespace

uint32_t TMsgEchoArea::UserKey(std::string_view) const { return 0; }

bool TMsgEchoArea::StoreLastRead(int32_t value, uint32_t key)
{
    return model_internal::WriteLittleEndianAt(LastReadPath(BasePath()), uint64_t(key) * 2, 2,
                                               uint32_t(value) & 0xFFFF);
}

std::string TMsgEchoArea::LastReadFile() const { return LastReadPath(BasePath()); }

int32_t TMsgEchoArea::LoadLastRead(uint32_t key) const
{
    uint32_t value = 0;
    if (!model_internal::ReadLittleEndianAt(LastReadPath(BasePath()), uint64_t(key) * 2, 2, value))
        return 0;
    return int32_t(value);
}

bool TMsgEchoArea::LinkReply(const TEchoMessage& reply)
{
    uint32_t id = 0, parent = 0;
    MbHeader hdr{};
    if (!ReplyAndParent(reply, id, parent, hdr))
        return false;
    hdr.replies[0] = id;
    return WriteHeader(parent, hdr);
}

void TMsgEchoArea::CollectReplies(const MbHeader& parent, std::vector<uint32_t>& ids) const
{
    const uint32_t id = parent.replies[0];
    if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

namespace {

// A *.msg header keeps a message's origin point in its times-read field, with the cost field as
// its ones' complement. Such a times-read value is no read count, and writing the header puts the
// point back there, so the read mark of such a message lives in the Rcd attribute instead.
bool TimesReadHoldsPoint(const MbHeader& header)
{
    const uint16_t point = header.origAddr.point;
    return point != 0 && header.replies[7] == point && uint16_t(header.replies[6]) == uint16_t(~point);
}

}  // namespace

void TMsgEchoArea::SetReadMark(MbHeader& header, bool read) const
{
    if (TimesReadHoldsPoint(header)) {
        header.attributes = read ? header.attributes | kAttrRcd : header.attributes & ~kAttrRcd;
        return;
    }
    header.replies[7] = read ? 1 : 0;
}

bool TMsgEchoArea::ReadMark(const MbHeader& header) const
{
    if (TimesReadHoldsPoint(header))
        return (header.attributes & kAttrRcd) != 0;
    return header.replies[7] != 0;
}
