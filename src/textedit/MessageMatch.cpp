// The message search test.

#include "textedit/MessageMatch.h"

#include <limits>
#include <utility>

TMessageMatcher::TMessageMatcher(TMsgSearchOpts options)
    : m_options(std::move(options)), m_finder(m_options.text, m_options.caseSense, TextCodePage::Cp866)
{
    if (m_options.useRegexp)
        m_pattern.reset(RegexCompile(m_options.text.c_str()));
}

bool TMessageMatcher::MatchesText(std::string_view text) const
{
    if (!m_options.useRegexp)
        return m_finder.Find(text).has_value();
    if (!m_pattern || text.size() > size_t(std::numeric_limits<int>::max()))
        return false;
    int captures[kRegexSlots];
    // Each message gets a budget of its own, so one pathological body cannot end the search of
    // the rest.
    RegexBudget budget;
    return RegexSearch(m_pattern.get(), text.data(), int(text.size()), 0, captures, m_options.caseSense,
                       TextCodePage::Cp866, &budget);
}

bool TMessageMatcher::Matches(std::string_view body, std::string_view fromName, std::string_view toName,
                              std::string_view subject) const
{
    if (!PatternValid())
        return false;
    if (m_options.inBody) {
        if (MatchesText(body))
            return true;
        if (m_options.useRegexp)
            return false;
    }
    return MatchesText(fromName) || MatchesText(toName) || MatchesText(subject);
}
