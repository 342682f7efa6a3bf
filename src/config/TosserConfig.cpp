// The text readers of the tosser configurations (squish.cfg, HPT, areas.bbs), the path rules they
// share, and the building of the area list from what the readers found.
//
// Every reader works on lines already in the Windows code page (see TextLines.cpp): leading blanks
// skipped, empty and comment lines skipped, the rest split with SplitTokens. A line that fits no
// rule is skipped without a word; a line cut at the length limit is read as far as it goes and
// reported, and the lines after it are read as usual.

#include "config/TosserConfig.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "config/AreaDescriptions.h"
#include "config/TosserConfigInternal.h"
#include "model/EchoArea.h"
#include "platform/File.h"

using tosserconfig::EqualsNoCase;
using tosserconfig::ReadTextLines;
using tosserconfig::TTextLine;
using tosserconfig::UpperAscii;

namespace {

constexpr uint16_t kBaseKindBits = kMbOpenMsgDir | kMbOpenSquish | kMbOpenJam;

// The tokens of a configuration line, or nothing for an empty or comment line.
std::vector<std::string> LineTokens(const std::string& text, char commentChar)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == commentChar)
        return {};
    return SplitTokens(std::string_view(text).substr(start));
}

void NoteCutLine(TTosserReadResult& result, const std::string& file, const TTextLine& line)
{
    if (line.cut)
        result.issues.push_back({TTosserIssue::Kind::LongLine, file, line.number, {}});
}

// A *.msg folder path ends in the separator.
std::string WithTrailingSeparator(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Gives the area its base kind: exactly one kind bit, and for *.msg a folder path.
void SetBaseKind(TAreaRecord& area, uint16_t kind)
{
    area.flags = static_cast<uint16_t>((area.flags & ~kBaseKindBits) | kind);
    if (kind == kMbOpenMsgDir)
        area.path = WithTrailingSeparator(area.path);
}

// NamesNoBase: an area line whose path is empty names no base, and is not listed. Opened, such a
// record would make its base in whatever folder the program runs in (a *.msg one in "/"), and
// every such area would share it.

// Where the configuration names no kind, the folder test decides between *.msg and JAM.
void ChooseMsgOrJam(TAreaRecord& area)
{
    SetBaseKind(area, IsFolder(area.path) ? kMbOpenMsgDir : kMbOpenJam);
}

// The area kind and open flag of a Squish or HPT keyword; false for any other keyword.
bool AreaKeyword(const std::string& token, bool hpt, int& kind, uint16_t& flags)
{
    const std::string word = UpperAscii(token);
    if (word == "NETAREA" || (hpt && word == "NETMAILAREA")) {
        kind = 0;
        // Netmail opens as netmail (no local flag), so that a JAM netmail base keeps the origin
        // and destination address subfields of what we write; as a local base it would lose them.
        flags = 0;
    } else if (word == "ECHOAREA") {
        kind = 1;
        flags = kMbOpenEcho;
    } else if (word == "BADAREA" || word == "DUPEAREA" || word == "LOCALAREA") {
        kind = 2;
        flags = kMbOpenEcho;
    } else {
        return false;
    }
    return true;
}


void ReadSquishLine(const std::vector<std::string>& tokens, const TTosserReadContext& context,
                    std::vector<TAreaRecord>& areas)
{
    TAreaRecord area;
    if (tokens.size() < 3 || !AreaKeyword(tokens[0], false, area.kind, area.flags))
        return;
    area.tag = tokens[1];
    area.address = context.mainAddress;
    bool squish = false;
    for (size_t i = 3; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t == "-0") {
            return;  // passed through: the tosser keeps no base for it
        } else if (t == "-$") {
            squish = true;
        } else if (t.starts_with("-$G") || t.starts_with("-$g")) {
            area.group = t.substr(3);
        } else if (t.starts_with("-p") || t.starts_with("-P")) {
            area.address = ScanAddress(t.substr(2));
        } else if (t == "-$n" || t == "-$N") {
            area.description = i + 1 < tokens.size() ? tokens[i + 1] : std::string();
            ++i;
        }
    }
    area.path = SubstitutePath(tokens[2], context);
    if (area.path.empty())
        return;  // no base named (see NamesNoBase)
    // Squish's own default is *.msg: an area without -$ is a folder of messages, made when it
    // does not exist yet, never a JAM base.
    SetBaseKind(area, squish ? kMbOpenSquish : kMbOpenMsgDir);
    areas.push_back(std::move(area));
}

// An HPT area line: keyword, tag, path, options. `defaults` are the options of the last
// EchoAreaDefaults line, read in front of an EchoArea line's own.
void ReadHptAreaLine(const std::vector<std::string>& lineTokens, const std::vector<std::string>& defaults,
                     const TTosserReadContext& context, std::vector<TAreaRecord>& areas)
{
    TAreaRecord area;
    if (lineTokens.size() < 3 || !AreaKeyword(lineTokens[0], true, area.kind, area.flags))
        return;
    // A path of "passthrough" marks an area the tosser passes on without a base.
    if (EqualsNoCase(lineTokens[2], "passthrough"))
        return;
    std::vector<std::string> tokens(lineTokens.begin(), lineTokens.begin() + 3);
    if (EqualsNoCase(lineTokens[0], "EchoArea"))
        tokens.insert(tokens.end(), defaults.begin(), defaults.end());
    tokens.insert(tokens.end(), lineTokens.begin() + 3, lineTokens.end());
    area.tag = tokens[1];
    area.address = context.mainAddress;
    uint16_t named = 0;  // the base kind -b names, the last one given
    for (size_t i = 3; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        const bool hasNext = i + 1 < tokens.size();
        if (t == "-g" || t == "-G") {
            if (hasNext)
                area.group = tokens[i + 1];
        } else if (t == "-b" || t == "-B") {
            if (!hasNext)
                continue;
            const std::string& kind = tokens[++i];
            if (EqualsNoCase(kind, "Jam"))
                named = kMbOpenJam;
            else if (EqualsNoCase(kind, "Squish"))
                named = kMbOpenSquish;
            else if (EqualsNoCase(kind, "Msg"))
                named = kMbOpenMsgDir;
        } else if (t == "-a" || t == "-A") {
            if (hasNext)
                area.address = ScanAddress(tokens[++i]);
        } else if (t == "-d" || t == "-D") {
            if (hasNext)
                area.description = tokens[++i];
        }
    }
    area.path = SubstitutePath(tokens[2], context);
    if (area.path.empty())
        return;  // no base named (see NamesNoBase)
    // The kind -b names holds whatever lies on disk (a *.msg folder not made yet, a folder beside
    // a JAM base of the same name); only without one does the folder test decide.
    if (named)
        SetBaseKind(area, named);
    else
        ChooseMsgOrJam(area);
    areas.push_back(std::move(area));
}

// The first line of an areas.bbs names the system: it carries a '!' between the system's name or
// address and the sysop's name. A line that merely starts with '!' (a JAM base) is an area.
bool IsAreasBbsHeader(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    const size_t bang = text.find('!', start == std::string::npos ? 0 : start + 1);
    return start != std::string::npos && bang != std::string::npos;
}

// A path of "-" or "X" marks an area passed through without a local base.
bool IsPassThroughPath(const std::string& path)
{
    return path == "-" || path == "X" || path == "x";
}

// Reading an HPT configuration together with the files it includes.
class HptReader {
public:
    HptReader(const TTosserReadContext& context, TTosserReadResult& result) : m_context(context), m_result(result) {}

    // Reads one file; false when it cannot be read.
    bool ReadFile(const std::string& path)
    {
        std::vector<TTextLine> lines;
        if (!ReadTextLines(path, kMaxConfigLineLength, lines))
            return false;
        const std::string id = Identity(path);
        m_read.insert(id);
        m_stack.push_back(id);
        for (const TTextLine& line : lines) {
            NoteCutLine(m_result, path, line);
            std::vector<std::string> tokens = LineTokens(line.text, '#');
            if (tokens.size() >= 2 && EqualsNoCase(tokens[0], "include"))
                Include(path, line.number, tokens[1]);
            else if (!tokens.empty() && EqualsNoCase(tokens[0], "EchoAreaDefaults"))
                SetEchoAreaDefaults(tokens);
            else
                ReadHptAreaLine(tokens, m_echoDefaults, m_context, m_result.areas);
        }
        m_stack.pop_back();
        return true;
    }

private:
    static std::string Identity(const std::string& path)
    {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::weakly_canonical(platform::ResolvePath(path), ec);
        return ec ? path : p.string();
    }

    void Include(const std::string& from, int lineNumber, const std::string& name)
    {
        if (m_stack.size() >= kMaxIncludeDepth) {
            Issue(TTosserIssue::Kind::IncludeTooDeep, from, lineNumber, name);
            return;
        }
        const std::string wanted = SubstitutePath(name, m_context);
        std::vector<std::string> candidates;
        if (!wanted.empty() && wanted[0] == '/') {
            candidates.push_back(wanted);
        } else {
            candidates.push_back(platform::DirectoryOf(from) + wanted);
            candidates.push_back(wanted);
        }
        for (const std::string& candidate : candidates) {
            if (!platform::FileExists(candidate))
                continue;
            const std::string id = Identity(candidate);
            if (std::find(m_stack.begin(), m_stack.end(), id) != m_stack.end()) {
                Issue(TTosserIssue::Kind::IncludeLoop, from, lineNumber, name);
            } else if (m_read.count(id)) {
                Issue(TTosserIssue::Kind::RepeatedInclude, from, lineNumber, name);
            } else if (!ReadFile(candidate)) {
                Issue(TTosserIssue::Kind::MissingInclude, from, lineNumber, name);
            }
            return;
        }
        Issue(TTosserIssue::Kind::MissingInclude, from, lineNumber, name);
    }

    // "EchoAreaDefaults <options>" applies to the EchoArea lines after it; "EchoAreaDefaults off"
    // (or nothing) ends that.
    void SetEchoAreaDefaults(const std::vector<std::string>& tokens)
    {
        m_echoDefaults.assign(tokens.begin() + 1, tokens.end());
        if (m_echoDefaults.size() == 1 && EqualsNoCase(m_echoDefaults[0], "off"))
            m_echoDefaults.clear();
    }

    void Issue(TTosserIssue::Kind kind, const std::string& file, int line, const std::string& name)
    {
        m_result.issues.push_back({kind, file, line, name});
    }

    const TTosserReadContext& m_context;
    TTosserReadResult& m_result;
    std::set<std::string> m_read;        // every file read so far
    std::vector<std::string> m_stack;    // the files being read, outermost first
    std::vector<std::string> m_echoDefaults;  // the options of the last EchoAreaDefaults line
};

}  // namespace

TTosserReadContext ReadContextOf(const TSettings& settings)
{
    TTosserReadContext context;
    if (!settings.addresses.empty())
        context.mainAddress = settings.addresses.front();
    context.pathSubsts = settings.pathSubsts;
    context.replSlash = settings.replSlash;
    return context;
}

std::vector<std::string> SplitTokens(std::string_view line)
{
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"') {
                tokens.push_back(std::move(current));
                current.clear();
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '"') {
            if (!current.empty()) {
                tokens.push_back(std::move(current));
                current.clear();
            }
            quoted = c == '"';
        } else {
            current += c;
        }
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

std::string SubstitutePath(const std::string& path, const std::vector<std::pair<std::string, std::string>>& substs,
                           bool replSlash)
{
    std::string result = path;
    for (const auto& [from, to] : substs) {
        if (path.compare(0, from.size(), from) == 0) {
            result = to + path.substr(from.size());
            break;
        }
    }
    if (replSlash)
        std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string SubstitutePath(const std::string& path, const TTosserReadContext& context)
{
    return SubstitutePath(path, context.pathSubsts, context.replSlash);
}

bool IsFolder(const std::string& path)
{
    return !path.empty() && platform::DirectoryExists(path);
}

TTosserReadResult ReadSquishConfig(const std::string& path, const TTosserReadContext& context)
{
    TTosserReadResult result;
    std::vector<TTextLine> lines;
    if (!ReadTextLines(path, kMaxConfigLineLength, lines)) {
        result.status = TosserReadStatus::CannotOpen;
        return result;
    }
    for (const TTextLine& line : lines) {
        NoteCutLine(result, path, line);
        ReadSquishLine(LineTokens(line.text, ';'), context, result.areas);
    }
    return result;
}

TTosserReadResult ReadHptConfig(const std::string& path, const TTosserReadContext& context)
{
    TTosserReadResult result;
    HptReader reader(context, result);
    if (!reader.ReadFile(path))
        result.status = TosserReadStatus::CannotOpen;
    return result;
}

TTosserReadResult ReadAreasBbs(const std::string& path, const TTosserReadContext& context)
{
    TTosserReadResult result;
    std::vector<TTextLine> lines;
    if (!ReadTextLines(path, kMaxConfigLineLength, lines)) {
        result.status = TosserReadStatus::CannotOpen;
        return result;
    }
    bool first = true;
    for (const TTextLine& line : lines) {
        NoteCutLine(result, path, line);
        std::vector<std::string> tokens = LineTokens(line.text, ';');
        if (tokens.empty())
            continue;
        // The first line of the list names the system ("address ! sysop", "BBS name!sysop"),
        // never an area.
        if (std::exchange(first, false) && IsAreasBbsHeader(line.text))
            continue;
        if (tokens.size() < 2 || IsPassThroughPath(tokens[0]))
            continue;
        TAreaRecord area;
        area.tag = tokens[1];
        area.kind = 1;
        area.address = context.mainAddress;
        area.description = area.tag;
        // The list names echo areas: their bases open as echomail, or what we write into them
        // would carry netmail's addressing (INTL, FMPT, JAM's netmail type and destination).
        area.flags = kMbOpenEcho;
        if (tokens[0][0] == '$') {
            area.path = SubstitutePath(tokens[0].substr(1), context);
            area.flags |= kMbOpenSquish;
        } else if (tokens[0][0] == '!') {
            area.path = SubstitutePath(tokens[0].substr(1), context);
            area.flags |= kMbOpenJam;
        } else {
            area.path = SubstitutePath(tokens[0], context);
            ChooseMsgOrJam(area);
        }
        if (area.path.empty())
            continue;  // "$" or "!" alone names no base (see NamesNoBase)
        result.areas.push_back(std::move(area));
    }
    return result;
}

TTosserReadResult ReadTosserAreas(const std::string& path, int type, const TTosserReadContext& context)
{
    switch (type) {
    case static_cast<int>(TosserType::Fastecho):
        return ReadFastechoConfig(path, context);
    case static_cast<int>(TosserType::Squish):
        return ReadSquishConfig(path, context);
    case static_cast<int>(TosserType::Hpt):
        return ReadHptConfig(path, context);
    case static_cast<int>(TosserType::AreasBbs):
        return ReadAreasBbs(path, context);
    default: {
        TTosserReadResult result;
        result.status = TosserReadStatus::NoTosser;
        return result;
    }
    }
}

TEchoAreaPtr MakeEchoArea(const TAreaRecord& r)
{
    const uint32_t zoneNet = uint32_t(r.address.zone) | (uint32_t(r.address.net) << 16);
    const uint32_t nodePoint = uint32_t(r.address.node) | (uint32_t(r.address.point) << 16);
    TEchoArea* area = nullptr;
    if (r.flags & kMbOpenSquish)
        area = new TSqEchoArea(r.tag, r.path, r.flags, kMbModeOpenOrCreate, zoneNet, nodePoint, r.description,
                               r.group, r.kind);
    else if (r.flags & kMbOpenJam)
        area = new TJamEchoArea(r.tag, r.path, r.flags, kMbModeOpenOrCreate, zoneNet, nodePoint, r.description,
                                r.group, r.kind);
    else
        area = new TMsgEchoArea(r.tag, r.path, r.flags, kMbModeOpenOrCreate, zoneNet, nodePoint, r.description,
                                r.group, r.kind);
    return TEchoAreaPtr(area, [](TEchoArea* a) { delete a; });
}

void FreeAreas(TSettings& settings, TAreaDescriptionFill& fill)
{
    fill.Stop();
    settings.areas.clear();
}

TTosserReadResult ReadTosserConfig(TSettings& settings, const std::string& path, int type,
                                   const platform::ProfileFile& settingsFile, TAreaDescriptionFill& fill)
{
    settings.tosserPath = path;
    settings.tosserType = type;
    // Areas are kept by the thousand in one folder: each base name looked up ignoring case would
    // list the folder once more.
    platform::ScopedListingCache listings;
    TTosserReadResult result = ReadTosserAreas(path, type, ReadContextOf(settings));
    if (result.status == TosserReadStatus::NoTosser)
        return result;
    FreeAreas(settings, fill);
    settings.areas.reserve(result.areas.size());
    for (const TAreaRecord& record : result.areas) {
        settings.areas.push_back(MakeEchoArea(record));
        settings.areas.back()->ReadNewCount(settingsFile);
    }
    fill.Start(settings);
    return result;
}
