// Twit list patterns and their matching.

#include "config/TwitList.h"

#include <algorithm>
#include <cstdio>

#include "charset/Recode.h"

namespace {

unsigned char Fold(unsigned char c, bool foldCase)
{
    return foldCase && c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// One part of an address pattern: digits and wild cards, at least one character.
bool IsAddressPart(std::string_view part)
{
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '*' || c == '?';
    });
}

bool IsAddressPattern(std::string_view s)
{
    const size_t colon = s.find(':');
    const size_t slash = s.find('/');
    if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
        return false;
    const size_t dot = s.find('.', slash);
    const std::string_view zone = s.substr(0, colon);
    const std::string_view net = s.substr(colon + 1, slash - colon - 1);
    const std::string_view node = s.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1);
    if (!IsAddressPart(zone) || !IsAddressPart(net) || !IsAddressPart(node))
        return false;
    return dot == std::string_view::npos || IsAddressPart(s.substr(dot + 1));
}

}  // namespace

bool WildMatch(std::string_view pattern, std::string_view text, bool foldCase)
{
    // The usual greedy walk that remembers the last '*': each '*' only ever moves forward, so
    // the work is bounded by the product of the lengths at worst and linear in practice.
    size_t p = 0, t = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size()
                   && (pattern[p] == '?'
                       || Fold(static_cast<unsigned char>(pattern[p]), foldCase)
                              == Fold(static_cast<unsigned char>(text[t]), foldCase))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool ParseTwitEntry(std::string_view text, TTwitEntry& entry)
{
    const std::string_view s = Trimmed(text);
    if (s.empty())
        return false;
    if (s.find(':') != std::string_view::npos || s.find('/') != std::string_view::npos) {
        if (!IsAddressPattern(s))
            return false;
        entry.kind = TTwitEntry::Kind::Address;
        entry.pattern = std::string(s);
        entry.oemPattern.clear();
        return true;
    }
    entry.kind = TTwitEntry::Kind::Name;
    entry.pattern = std::string(s);
    entry.oemPattern = charset::CharToOem(s);
    return true;
}

std::vector<std::string> TTwitList::SetEntries(std::vector<std::string> entries)
{
    m_entries = std::move(entries);
    m_compiled.clear();
    std::vector<std::string> bad;
    for (const std::string& e : m_entries) {
        TTwitEntry compiled;
        if (ParseTwitEntry(e, compiled))
            m_compiled.push_back(std::move(compiled));
        else
            bad.push_back(e);
    }
    m_invalid = bad;
    return bad;
}

bool TTwitList::Add(const std::string& entry)
{
    TTwitEntry compiled;
    if (!ParseTwitEntry(entry, compiled))
        return false;
    const std::string text = compiled.pattern;
    if (std::find(m_entries.begin(), m_entries.end(), text) != m_entries.end())
        return false;
    m_entries.push_back(text);
    m_compiled.push_back(std::move(compiled));
    return true;
}

bool TTwitList::IsTwit(const MbHeader& header) const
{
    if (m_compiled.empty())
        return false;
    const std::string from(MbFieldText(header.fromName, sizeof header.fromName));
    const TFidoAddr& a = header.origAddr;
    char full[32];
    char node[32];
    std::snprintf(full, sizeof full, "%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
    std::snprintf(node, sizeof node, "%u:%u/%u", a.zone, a.net, a.node);
    const bool known = a.zone != 0 || a.net != 0 || a.node != 0;
    for (const TTwitEntry& e : m_compiled) {
        if (e.kind == TTwitEntry::Kind::Name) {
            if (WildMatch(e.oemPattern, from, true) || WildMatch(e.pattern, from, true))
                return true;
        } else if (known && (WildMatch(e.pattern, full, false) || (a.point == 0 && WildMatch(e.pattern, node, false)))) {
            return true;
        }
    }
    return false;
}
