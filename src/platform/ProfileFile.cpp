// Profile files: parsing, look-up and in-place editing of "key=value" sections.

#include "platform/ProfileFile.h"

#include "platform/Ascii.h"

#include <cstdint>
#include <cstdlib>

#include "platform/File.h"

namespace platform {

namespace {

constexpr size_t npos = std::string::npos;

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpaceOrTab(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpaceOrTab(s.back()))
        s.remove_suffix(1);
    return s;
}


// The name of a section header line ("[name]", blanks around the name ignored), or false when the
// line is no header. A header without its closing bracket names the rest of the line.
bool SectionName(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    size_t close = line.find(']');
    name = Trim(close == npos ? line : line.substr(0, close));
    return true;
}

// Splits a key line into its name and its raw value text. False for comments and lines without "=".
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    size_t eq = line.find('=');
    if (eq == npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = line.substr(eq + 1);
    return true;
}

std::string ValueOf(std::string_view raw)
{
    raw = Trim(raw);
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        raw = raw.substr(1, raw.size() - 2);
    return std::string(raw);
}

bool NeedsQuotes(std::string_view v)
{
    if (v.empty())
        return false;
    if (IsSpaceOrTab(v.front()) || IsSpaceOrTab(v.back()))
        return true;
    return v.size() >= 2 && v.front() == '"' && v.back() == '"';
}

// Appends `name` unless the list holds it already in some letter case.
void AddOnce(std::vector<std::string>& names, std::string_view name)
{
    for (const std::string& known : names)
        if (EqualIgnoringAsciiCase(known, name))
            return;
    names.emplace_back(name);
}

}  // namespace

ProfileFile::LoadStatus ProfileFile::Load()
{
    m_lines.clear();
    m_crlf = false;
    if (!FileExists(m_path))  // a pipe or a device of that name is there but is no settings file
        return WholeFileProblem(m_path).empty() ? LoadStatus::Missing : LoadStatus::Unreadable;
    std::string text;
    if (!ReadWholeFile(m_path, text))
        return LoadStatus::Unreadable;
    Parse(text);
    return LoadStatus::Read;
}

void ProfileFile::Parse(std::string_view text)
{
    m_lines.clear();
    size_t firstBreak = text.find('\n');
    m_crlf = firstBreak != npos && firstBreak > 0 && text[firstBreak - 1] == '\r';
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == npos ? text.size() : nl;
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_lines.emplace_back(line);
        pos = nl == npos ? text.size() : nl + 1;
    }
}

std::string ProfileFile::Text() const
{
    const char* eol = m_crlf ? "\r\n" : "\n";
    std::string out;
    for (const std::string& line : m_lines) {
        out += line;
        out += eol;
    }
    return out;
}

bool ProfileFile::Save() const { return WriteFileAtomically(m_path, Text()); }

size_t ProfileFile::FindSection(std::string_view section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view name;
        if (SectionName(m_lines[i], name) && EqualIgnoringAsciiCase(name, section))
            return i;
    }
    return npos;
}

size_t ProfileFile::SectionEnd(size_t header) const
{
    for (size_t i = header + 1; i < m_lines.size(); ++i) {
        std::string_view name;
        if (SectionName(m_lines[i], name))
            return i;
    }
    return m_lines.size();
}

size_t ProfileFile::FindKey(size_t header, std::string_view key) const
{
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        if (SplitKeyLine(m_lines[i], k, v) && EqualIgnoringAsciiCase(k, key))
            return i;
    }
    return npos;
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const
{
    size_t header = FindSection(section);
    return header != npos && FindKey(header, key) != npos;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    size_t header = FindSection(section);
    size_t line = header == npos ? npos : FindKey(header, key);
    if (line == npos)
        return std::string(def);
    std::string_view k, v;
    SplitKeyLine(m_lines[line], k, v);
    return ValueOf(v);
}

int ProfileFile::ReadInt(std::string_view section, std::string_view key, int def) const
{
    if (!HasKey(section, key))
        return def;
    std::string value = ReadString(section, key, "");
    long long n = std::strtoll(value.c_str(), nullptr, 10);
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(n)));
}

std::vector<std::string> ProfileFile::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    size_t header = FindSection(section);
    if (header == npos)
        return keys;
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        if (!SplitKeyLine(m_lines[i], k, v))
            continue;
        AddOnce(keys, k);
    }
    return keys;
}

std::vector<std::string> ProfileFile::Sections() const
{
    std::vector<std::string> sections;
    for (const std::string& line : m_lines) {
        std::string_view name;
        if (!SectionName(line, name))
            continue;
        AddOnce(sections, name);
    }
    return sections;
}

void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    size_t lineBreak = value.find_first_of("\r\n");
    if (lineBreak != npos)
        value = value.substr(0, lineBreak);
    std::string stored;
    if (NeedsQuotes(value))
        stored.append(1, '"').append(value).append(1, '"');
    else
        stored = value;

    size_t header = FindSection(section);
    if (header == npos) {
        if (!m_lines.empty() && !Trim(m_lines.back()).empty())
            m_lines.emplace_back();
        m_lines.push_back(std::string("[").append(section).append("]"));
        m_lines.push_back(std::string(key) + "=" + stored);
        return;
    }
    size_t line = FindKey(header, key);
    if (line != npos) {
        std::string_view k, v;
        SplitKeyLine(m_lines[line], k, v);
        m_lines[line] = std::string(k) + "=" + stored;
        return;
    }
    size_t at = SectionEnd(header);
    while (at > header + 1 && Trim(m_lines[at - 1]).empty())
        --at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(key) + "=" + stored);
}

void ProfileFile::WriteInt(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

}  // namespace platform
