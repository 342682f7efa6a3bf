// Signature lines and quoting: the choice of one line from an origin, tearline or tagline set,
// the exact form of the three lines that end a message, and the quoting of the text a reply
// answers with its author's initials.
#pragma once

#include <string>
#include <string_view>

#include "charset/CodePages.h"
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
/// One quoted line. A line that is already quoted starts, after optional blanks, with a quote
/// prefix: up to four name characters (letters and digits of `codePage`, or none) and one or more
/// ">", the last of them among the first 15 characters. It gets one more ">" after that prefix and
/// exactly one leading blank. Any other line (" [*] #3 -> [+] #2", "a > b") is `prefix` + line.
std::string QuoteLine(std::string_view prefix, std::string_view line, int codePage = charset::kCp866);
/// Quotes every line of `text` with `prefix`, each ending in CR; the lines break at CR, LF, CR LF
/// or LF CR, and a last line without a line break is quoted too. The signature block at the end
/// of the text is dropped: the tagline ("... "), tearline ("---") and origin (" * Origin: ") lines
/// after the last line of text, with the empty lines among and before them. Such lines elsewhere
/// are text like any other. Empty lines stay empty.
std::string QuoteText(std::string_view text, std::string_view prefix, int codePage = charset::kCp866);
