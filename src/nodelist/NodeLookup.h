// Looking nodes up in the compiled nodelist, by sysop name or by address, and the text that shows
// what was found. The nodelist dialog and the command-line tool both call these.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/MsgBase.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodelistIndex.h"

namespace nodelist {

/// A record whose name matches `key` (cut to 32 bytes), found by binary search over the sorted
/// records. Case-insensitive modes compare the folded bytes, case-sensitive modes the raw bytes.
/// Without `prefix` the whole name must match. With `prefix` a name that starts with the key
/// matches, the first such name in name order being returned; failing that, the longest non-empty
/// name that is itself the start of the key. Nothing when no record matches.
std::optional<TNodeRecord> FindNodeByName(const TNodelistIndex& index, std::string_view key,
                                          bool caseSensitive, bool prefix);

/// Up to `limit` records whose names start with `key` ignoring case, in name order, for offering
/// names while one is typed. A blank in the key stands for the underscore nodelists write between
/// the parts of a name. Nothing for an empty key.
std::vector<TNodeRecord> FindNodesByNamePrefix(const TNodelistIndex& index, std::string_view key, size_t limit);

/// The first record, in record order, with exactly this zone, net, node and point.
std::optional<TNodeRecord> FindNodeByAddress(const TNodelistIndex& index, const TFidoAddr& addr);

/// The search text of an address search: "zone:net/node.point"; point 0 when only three numbers
/// are given, any part not given 0.
TFidoAddr ParseSearchAddress(std::string_view text);

/// The fields of a raw nodelist line.
struct TNodeLine {
    std::string keyword;  ///< empty when the line starts with a comma
    std::string number;
    std::string systemName;
    std::string location;
    std::string sysopName;
    std::string phone;
    std::string rest;  ///< everything after the phone: speed and flags, commas included
};

/// The raw line of `record`, read at its offset from the resolved nodelist file. Only while the
/// record's source exists and its compiled CRC equals both its current CRC and the CRC of the file
/// as it is at this moment (the file is still the one that was compiled); nothing otherwise or
/// when the file cannot be read.
std::optional<TNodeLine> ReadNodeLine(const TNodelistIndex& index, const TNodeRecord& record);

/// The result text of a look-up: NODEINFO with the record's name, system name, zone, net, node,
/// point, the rest of the line, location and phone when the raw line can be read; otherwise
/// MININODEINFO with the name, zone, net, node and point. The formats come from `texts`.
std::string NodeInfoText(const TNodelistIndex& index, const TNodeRecord& record, const TStringLookup& texts);

/// The text for "nothing found": NODENOTFOUND as it stands.
std::string NodeNotFoundText(const TStringLookup& texts);

}  // namespace nodelist
