// Searching messages of mixed character sets: the matcher compares CP866 text, so a message in
// another set (its CHRS kludge says which) is matched in its CP866 form. The search window and
// lorvanta-cli search both go through here.
#pragma once

#include <string_view>

#include "msgbase/MsgBase.h"
#include "textedit/MessageMatch.h"

/// Whether `matcher` finds the message whose body (empty for a search of the header only) and
/// header fields are text of `set` (a code page or UTF-8, charset/Charsets.h).
bool MatchesInSet(const TMessageMatcher& matcher, std::string_view body, const MbHeader& header, int set);

/// True when sender, recipient and subject are ASCII: they read the same in every set, so a search
/// of the header need not open the message to learn its set.
bool IsAsciiHeader(const MbHeader& header);
