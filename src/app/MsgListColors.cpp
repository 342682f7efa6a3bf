// Colour choice of the message list.

#include "app/MsgListColors.h"

#include <cstring>

#include "app/MsgListModel.h"

namespace {

bool IsOneOf(const char* field, size_t size, const std::vector<std::string>& names)
{
    const size_t length = strnlen(field, size);
    for (const std::string& name : names) {
        if (name.size() != length)
            continue;
        bool same = true;
        for (size_t i = 0; i < length && same; ++i) {
            unsigned char a = static_cast<unsigned char>(field[i]);
            unsigned char b = static_cast<unsigned char>(name[i]);
            if (a >= 'a' && a <= 'z')
                a = static_cast<unsigned char>(a - 32);
            if (b >= 'a' && b <= 'z')
                b = static_cast<unsigned char>(b - 32);
            same = a == b;
        }
        if (same)
            return true;
    }
    return false;
}

}  // namespace

TMsgListColor RowBackgroundColor(const MbHeader& header, bool read, int areaType, bool selected, bool inSearch)
{
    if (selected)
        return kColorSelectedBackground;
    if (areaType != 2 && (header.attributes & kAttrLoc) && !(header.attributes & (kAttrSnt | kAttrRcd)))
        return kColorUnsent;
    if (!read && !inSearch)
        return kColorUnread;
    return kColorBackground;
}

TMsgListColor CellTextColor(const MbHeader& header, int column, bool selected, const std::vector<std::string>& names)
{
    if (column == CMsgListModel::kFrom && IsOneOf(header.fromName, sizeof header.fromName, names))
        return kColorOurs;
    if (column == CMsgListModel::kTo && IsOneOf(header.toName, sizeof header.toName, names))
        return kColorOurs;
    return selected ? kColorSelectedText : kColorText;
}
