// The twit list: authors whose messages the user does not want to see, by name or by address,
// with the wild cards '*' (any run of characters, none included) and '?' (one character). Their
// messages are hidden from the message list or shown dimmed, as the user chooses. The list is kept
// in the settings file, section [TwitList]: Count, Twit1 ... TwitN, and Hide (1 hidden, 0 dimmed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "msgbase/MsgBase.h"

/// One entry, compiled. An entry with ':' or '/' in it is an address pattern
/// zone:net/node[.point], each part digits and wild cards; any other is a name pattern, compared
/// with the author's name without the case of the letters A-Z. An address pattern without a
/// point part matches the node itself (point 0) unless a wild card in its last part runs on into
/// the point ("2:5020/*" is the whole net, points included).
struct TTwitEntry {
    enum class Kind { Name, Address };
    Kind kind = Kind::Name;
    std::string pattern;     ///< as the settings file holds it (names in the Windows code page)
    std::string oemPattern;  ///< a name pattern in the bases' code page (CP866)
};

/// Compiles `text` (blanks around it ignored). False for an empty text and for one that looks like
/// an address (':' or '/') but is not zone:net/node[.point] of digits and wild cards.
bool ParseTwitEntry(std::string_view text, TTwitEntry& entry);

/// '*' and '?' matching of `text` against `pattern`; with `foldCase` the letters A-Z match either
/// case. Linear in the lengths (no backtracking blow-up on hostile patterns).
bool WildMatch(std::string_view pattern, std::string_view text, bool foldCase);

class TTwitList {
public:
    /// Replaces the entries. Returns those that are no valid pattern: they are kept (and written
    /// back as they are) but match nothing.
    std::vector<std::string> SetEntries(std::vector<std::string> entries);
    const std::vector<std::string>& Entries() const { return m_entries; }
    /// The entries of the last SetEntries that are no valid pattern.
    const std::vector<std::string>& Invalid() const { return m_invalid; }
    /// Adds an entry unless the same text is there already; false when it is there or invalid.
    bool Add(const std::string& entry);
    bool Empty() const { return m_compiled.empty(); }

    /// Whether the author of a message with this header (its from-name and origin address, as
    /// the base stores them) is on the list.
    bool IsTwit(const MbHeader& header) const;

    bool hide = false;  ///< hidden from the message list (else shown dimmed)

private:
    std::vector<std::string> m_entries;
    std::vector<TTwitEntry> m_compiled;
    std::vector<std::string> m_invalid;
};
