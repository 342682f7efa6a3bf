// The test of the message search: does a message match a search text or pattern, in its sender,
// recipient and subject, or also in its body. The search window and the command-line tool run it
// over every message of an area; this unit knows only the texts, in the code page of the stored
// messages (CP866), not where they come from.
#pragma once

#include <string>
#include <string_view>

#include "textedit/Regex.h"
#include "textedit/TextSearch.h"

/// Options of the message search: the search window keeps them in the settings record, the
/// command-line tool fills them from its arguments.
struct TMsgSearchOpts {
    bool useRegexp = false;
    bool inBody = false;     ///< also search the body (the whole message must be read)
    bool caseSense = false;
    std::string text;        ///< the search text or pattern; the matcher takes it in CP866
};

class TMessageMatcher {
public:
    /// Compiles the pattern when `useRegexp` is set.
    explicit TMessageMatcher(TMsgSearchOpts options);

    /// False when a pattern was asked for and does not compile; such a search finds nothing.
    bool PatternValid() const { return !m_options.useRegexp || m_pattern != nullptr; }
    bool NeedsBody() const { return m_options.inBody; }

    /// With the body searched: a pattern is matched against the body only, a plain text is looked
    /// for in the body, then the sender, recipient and subject. Without: the three header fields
    /// in that order. A plain text is compared exactly with `caseSense`, otherwise upper-cased in
    /// CP866 on both sides.
    bool Matches(std::string_view body, std::string_view fromName, std::string_view toName,
                 std::string_view subject) const;

private:
    bool MatchesText(std::string_view text) const;

    TMsgSearchOpts m_options;
    RegexHandle m_pattern;
    TTextFinder m_finder;  // the plain text, prepared once for every message
};
