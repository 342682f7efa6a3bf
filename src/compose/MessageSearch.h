// Searching messages of mixed character sets: the matcher compares CP866 text, so a message in
// another set (its CHRS kludge says which) is matched in its CP866 form. The search window and
// lorvanta-cli search both go through here.
#pragma once

#include <cstdint>
#include <string_view>

#include "msgbase/MsgBase.h"
#include "textedit/MessageMatch.h"

class TEchoArea;

/// Whether `matcher` finds the message whose body (empty for a search of the header only) and
/// header fields are text of `set` (a code page or UTF-8, charset/Charsets.h).
bool MatchesInSet(const TMessageMatcher& matcher, std::string_view body, const MbHeader& header, int set);

/// True when sender, recipient and subject are ASCII: they read the same in every set, so a search
/// of the header need not open the message to learn its set.
bool IsAsciiHeader(const MbHeader& header);

/// The set the header fields of message `number` of a list are read in, from its header and
/// control information as ReadListedHeader gives them: CP866 unless `byKludge`; a header of ASCII
/// alone reads the same in every set and needs no look; a *.msg message, whose kludges are in
/// its text, is opened for them.
int ListedSet(TEchoArea& area, uint32_t number, const MbHeader& header, std::string_view ctrl, bool byKludge);
