// Signature lines and quoting: the choice of one line from an origin, tearline or tagline set,
// the exact form of the three lines that end a message, and the quoting of the text a reply
// answers with its author's initials.
#pragma once

#include <string>
#include <string_view>

#include "compose/ComposeEnv.h"

class TEchoMessage;

/// One line of the set chosen by `choose` (uniformly at random when it is empty), or "" when the
/// set has no candidates. The candidates are the set's own lines, then the non-empty lines of its
/// file (read anew at each call; a line longer than 254 bytes is cut there and ends the reading; a
/// missing file adds nothing). A set with one line and no file always gives that line.
std::string PickLine(const TLineList& set, const TLineChooser& choose = {});

/// "... " + a tagline + CR; "" when the set gives an empty line.
std::string TaglineText(const TComposeEnv& env);
/// "--- " + a tearline with its macros expanded by SignatureMacro + CR; "" when that is empty.
std::string TearlineText(const TComposeEnv& env);
/// The origin line of an origin from the set and the message's origin address (OriginLine: ended
/// by CR, at most 79 characters, the address never cut).
std::string OriginText(const TEchoMessage& message, const TComposeEnv& env);

/// The quote prefix of an author: a blank, the initials (the word characters of `codePage` that
/// start the name or follow a blank), "> ".
std::string QuotePrefix(std::string_view name, int codePage);
/// One quoted line: `prefix` + line for a line not yet quoted (no ">" among its first 15
/// characters); a quoted line gets one more ">" after its initials and exactly one leading blank.
std::string QuoteLine(std::string_view prefix, std::string_view line);
/// Quotes every line of `text` with `prefix`, each ending in CR. Signature lines (origin, "---",
/// "... ") are dropped, empty lines stay empty, and a last line without a line break is dropped.
std::string QuoteText(std::string_view text, std::string_view prefix);
