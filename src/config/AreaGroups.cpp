// Area groups and the area sort rules.

#include "config/AreaGroups.h"

#include <algorithm>
#include <optional>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "config/SettingsSections.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "platform/Ascii.h"

namespace {


// Attribute bits of new messages in an area without a group. Stored in the settings file.
constexpr int kAttrLocal = 256;
constexpr int kAttrLocalPrivate = 257;

std::string SectionName(int index) { return "Group." + std::to_string(index); }

}  // namespace

int ParseOutCharset(const std::string& value)
{
    const std::optional<int> set = charset::FindCharset(value);
    return set && (*set == charset::kCp866 || *set == charset::kUtf8) ? *set : -1;
}

const char* OutCharsetName(int set) { return charset::CharsetName(set == charset::kUtf8 ? set : charset::kCp866); }

TAreaGroup GroupOf(const TEchoArea& area, const TSettings& settings)
{
    for (const TAreaGroup& group : settings.groups)
        for (const std::string& member : group.members)
            if (platform::EqualIgnoringAsciiCase(member, area.Tag())) {
                TAreaGroup found = group;
                if (found.outCharset < 0)
                    found.outCharset = settings.outCharset;
                return found;
            }

    TAreaGroup group;
    // A JAM netmail base is opened as a local one (kind 3); it still is a netmail area. Without a
    // base the area's own type code tells.
    const bool netmailType = area.TypeCode() == TEchoArea::kNetmail;
    const bool netmail = area.Base() ? area.Base()->kind == 0 || (area.Base()->kind == 3 && netmailType)
                                     : netmailType;
    const int bit = netmail ? kUseInNetmail : kUseInEchomail;
    group.attr = netmail ? kAttrLocalPrivate : kAttrLocal;
    group.whoTo = netmail ? "" : "All";
    group.useOrigin = (settings.origins.use & bit) != 0;
    group.useTagline = (settings.taglines.use & bit) != 0;
    group.useTearline = (settings.tearlines.use & bit) != 0;
    group.sysop = settings.names.empty() ? std::string() : settings.names.front();
    group.outCharset = settings.outCharset;
    return group;
}

std::vector<std::string> ParseMembers(const std::string& text)
{
    std::vector<std::string> members;
    size_t pos = 0;
    for (;;) {
        const size_t blank = text.find(' ', pos);
        if (blank == std::string::npos) {
            members.push_back(text.substr(pos));
            return members;
        }
        members.push_back(text.substr(pos, blank - pos));
        pos = text.find_first_not_of(' ', blank);
        if (pos == std::string::npos) {
            members.emplace_back();
            return members;
        }
    }
}

std::string JoinMembers(const std::vector<std::string>& members)
{
    std::string text;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i)
            text += ' ';
        text += members[i];
    }
    return text;
}

void CheckGroupTemplates(TSettings& settings)
{
    const int count = static_cast<int>(settings.templates.size());
    for (TAreaGroup& group : settings.groups)
        for (size_t j = 0; j < group.templ.size(); ++j)
            if (group.templ[j] >= count)
                group.templ[j] = static_cast<int>(j);
}

TAreaGroup ReadAreaGroup(const platform::ProfileFile& file, int index)
{
    const std::string section = SectionName(index);
    TAreaGroup g;
    g.name = ReadSettingString(file, section, "Name", "");
    // A group may list more tags than a 254-byte value holds; cutting the value would drop members
    // and leave half a tag behind at the next save.
    g.members = ParseMembers(file.ReadString(section, "Members", ""));
    g.attr = file.ReadInt(section, "Attr", 256);
    g.useOrigin = ReadSettingBool(file, section, "UseOrigin", true);
    g.useTearline = ReadSettingBool(file, section, "UseTearline", true);
    g.useTagline = ReadSettingBool(file, section, "UseTagline", true);
    g.sysop = ReadSettingString(file, section, "Sysop", "");
    g.whoTo = ReadSettingString(file, section, "WhoTo", "");
    g.outCharset = ParseOutCharset(ReadSettingString(file, section, "OutCharset", ""));
    g.spellLanguages = ReadSettingString(file, section, "SpellLanguages", "");
    for (size_t j = 0; j < g.templ.size(); ++j)
        g.templ[j] = file.ReadInt(section, "Templ" + std::to_string(j), static_cast<int>(j));
    return g;
}

void WriteAreaGroup(platform::ProfileFile& file, int index, const TAreaGroup& g)
{
    const std::string section = SectionName(index);
    file.WriteString(section, "Name", g.name);
    file.WriteString(section, "Members", JoinMembers(g.members));
    file.WriteInt(section, "Attr", g.attr);
    WriteSettingBool(file, section, "UseOrigin", g.useOrigin);
    WriteSettingBool(file, section, "UseTearline", g.useTearline);
    WriteSettingBool(file, section, "UseTagline", g.useTagline);
    file.WriteString(section, "Sysop", g.sysop);
    file.WriteString(section, "WhoTo", g.whoTo);
    // A group that takes the common set keeps no key of its own.
    if (g.outCharset >= 0)
        file.WriteString(section, "OutCharset", OutCharsetName(g.outCharset));
    else if (file.HasKey(section, "OutCharset"))
        file.WriteString(section, "OutCharset", "");
    if (!g.spellLanguages.empty())
        file.WriteString(section, "SpellLanguages", g.spellLanguages);
    for (size_t j = 0; j < g.templ.size(); ++j)
        file.WriteInt(section, "Templ" + std::to_string(j), g.templ[j]);
}

std::vector<TAreaGroup> ReadAreaGroups(const platform::ProfileFile& file)
{
    const int count = std::min(file.ReadInt("Common", "NGroups", 0), kMaxListCount);
    std::vector<TAreaGroup> groups;
    for (int i = 0; i < count; ++i)
        groups.push_back(ReadAreaGroup(file, i));
    return groups;
}

void WriteAreaGroups(platform::ProfileFile& file, const std::vector<TAreaGroup>& groups)
{
    file.WriteInt("Common", "NGroups", static_cast<int>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i)
        WriteAreaGroup(file, static_cast<int>(i), groups[i]);
}

std::string SortKey(const TEchoArea& area, int rule)
{
    std::string key;
    switch (rule < 0 ? -rule : rule) {
    case 1:
        // Tags are shown in capitals, so they sort the same way: "Ru.Blog" beside "RU.BLOG".
        key = area.Tag();
        for (char& c : key)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        break;
    case 2:
        key = FormatAddress(area.Address());
        break;
    case 3:
        key = area.Description();
        break;
    case 4:
        key = std::to_string(area.MessageCount());
        break;
    case 5:
        key = area.BasePath();
        break;
    case 6:
        key = std::to_string(area.TypeCode());
        break;
    default:
        break;
    }
    if (key.size() > kMaxSortKeyLength)
        key.resize(kMaxSortKeyLength);
    return key;
}

int CompareAreas(const TEchoArea& a, const TEchoArea& b, const std::vector<int>& rules)
{
    for (int rule : rules) {
        const std::string ka = SortKey(a, rule);
        const std::string kb = SortKey(b, rule);
        if (ka.empty() && kb.empty())
            continue;
        // std::string compares its bytes as unsigned characters.
        const int c = ka.compare(kb);
        if (c != 0)
            return rule < 0 ? (c < 0 ? 1 : -1) : (c < 0 ? -1 : 1);
    }
    return 0;
}

void SortAreas(TSettings& settings)
{
    const std::vector<int>& rules = settings.areaSortRules;
    std::stable_sort(settings.areas.begin(), settings.areas.end(),
                     [&rules](const TEchoAreaPtr& a, const TEchoAreaPtr& b) { return CompareAreas(*a, *b, rules) < 0; });
}
