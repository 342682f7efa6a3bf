// Which colour of the message list's seven a row and a cell are drawn in.
#pragma once

#include <string>
#include <vector>

#include "msgbase/MsgBase.h"

/// Indices into TSettings::msgListColors. Stored in the settings file in this order.
enum TMsgListColor : int {
    kColorUnsent = 0,
    kColorOurs = 1,
    kColorUnread = 2,
    kColorBackground = 3,
    kColorText = 4,
    kColorSelectedText = 5,
    kColorSelectedBackground = 6,
};

/// The background of a row: selected; else unsent (a local message neither sent nor received,
/// in an area whose type code is not 2); else read or, in the area's own list, unread.
TMsgListColor RowBackgroundColor(const MbHeader& header, bool read, int areaType, bool selected, bool inSearch);
/// The text colour of a cell: "ours" in the From column when the sender is one of `names`, in the
/// To column when the addressee is (letter case ignored); else the (selected) text colour.
TMsgListColor CellTextColor(const MbHeader& header, int column, bool selected, const std::vector<std::string>& names);
