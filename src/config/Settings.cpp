// Loading and saving the settings record.
//
// NOTES ON THE DESIGN
//
// Loading reads lorvanta.ini once into a profile document and takes every section from it in a
// fixed order; later steps use what earlier ones read (the editor's font default depends on UseDos,
// the template files on the program directory). Saving reads the file again, so that whatever the
// user or another program put there since start-up survives, changes the document key by key in
// the save order below, puts back the keys edited by hand since the file was read, and then
// replaces the file in one atomic step.
//
// Invariants:
//  (1) The settings file on disk is either the old one or the complete new one, never a mix: the
//      document is written once, through a temporary file and a rename.
//  (2) A settings file that exists but cannot be read is never overwritten.
//  (3) Only keys this code owns are written. Counts whose lists are filled by other parts of the
//      program (NGroups, [Keys], [NewMessages], [Nodelists] Count) are written by those parts,
//      never from an empty list that was simply not loaded.
//  (4) A template file is written back byte for byte, whatever the length of its lines.
//  (5) A key the user edited in the file while the program ran (its value differs from the file
//      as the program last read or wrote it) keeps the user's value at the next save; a rescan
//      takes such edits of the sections the area list depends on into the record.

#include "config/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/AreaDescriptions.h"
#include "config/AreaGroups.h"
#include "config/KeyBindingTables.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "platform/File.h"

namespace {

using platform::ProfileFile;

// Stored in the settings file; never change.
constexpr const char* kDefaultName = "Sysop";
constexpr const char* kDefaultTearline = "@pid@ @version@";

std::string InProgramDir(const std::string& programDir, const char* name)
{
    return platform::JoinPath(programDir, name);
}

// ---- [UserInfo] ----

std::vector<TFidoAddr> ReadAddresses(const ProfileFile& ini)
{
    int count = std::min(ini.ReadInt("UserInfo", "NAddrs", 0), kMaxListCount);
    if (count <= 0)
        return {TFidoAddr{}};
    std::vector<TFidoAddr> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string value = ReadSettingString(ini, "UserInfo", "Addr" + std::to_string(i + 1), "");
        if (value.empty())
            break;
        list[static_cast<size_t>(i)] = ScanAddress(value);
    }
    return list;
}

void WriteAddresses(ProfileFile& ini, const std::vector<TFidoAddr>& list)
{
    ini.WriteInt("UserInfo", "NAddrs", static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        ini.WriteString("UserInfo", "Addr" + std::to_string(i + 1), FormatAddress(list[i]));
}

// ---- [Paths] ----

std::vector<std::pair<std::string, std::string>> ReadSubsts(const ProfileFile& ini)
{
    std::vector<std::pair<std::string, std::string>> list;
    int count = std::min(ini.ReadInt("Paths", "NSubsts", 0), kMaxListCount);
    for (int i = 1; i <= count; ++i) {
        std::string n = std::to_string(i);
        list.emplace_back(ReadSettingString(ini, "Paths", "SubstFrom" + n, ""),
                          ReadSettingString(ini, "Paths", "SubstTo" + n, ""));
    }
    return list;
}

void WriteSubsts(ProfileFile& ini, const std::vector<std::pair<std::string, std::string>>& list)
{
    ini.WriteInt("Paths", "NSubsts", static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        std::string n = std::to_string(i + 1);
        ini.WriteString("Paths", "SubstFrom" + n, list[i].first);
        ini.WriteString("Paths", "SubstTo" + n, list[i].second);
    }
}

// ---- [Templates] and the template files ----

std::vector<TTemplate> ReadTemplates(const ProfileFile& ini, const std::string& programDir)
{
    int extra = std::clamp(ini.ReadInt("Templates", "ExtraTemplates", 0), 0, kMaxListCount);
    std::vector<TTemplate> list;
    list.reserve(static_cast<size_t>(kStandardTemplateCount + extra));
    for (int kind = 0; kind < kStandardTemplateCount; ++kind)
        list.push_back({kStandardTemplateNames[static_cast<size_t>(kind)],
                        ReadTemplateFile(StandardTemplatePath(programDir, kind))});
    for (int k = 1; k <= extra; ++k) {
        std::string key = "Template" + std::to_string(k);
        list.push_back({ReadSettingString(ini, "Templates", key, key),
                        ReadTemplateFile(ExtraTemplatePath(programDir, k))});
    }
    return list;
}

void WriteTemplateNames(ProfileFile& ini, const TSettings& s)
{
    int extra = std::max(0, static_cast<int>(s.templates.size()) - kStandardTemplateCount);
    ini.WriteInt("Templates", "ExtraTemplates", extra);
    for (size_t i = kStandardTemplateCount; i < s.templates.size(); ++i)
        ini.WriteString("Templates", "Template" + std::to_string(i - kStandardTemplateCount + 1), s.templates[i].name);
}

void WriteTemplateFiles(const TSettings& s, TSettingsSaveResult& failed)
{
    for (size_t i = 0; i < s.templates.size(); ++i) {
        int index = static_cast<int>(i);
        std::string path = index < kStandardTemplateCount
                               ? StandardTemplatePath(s.programDir, index)
                               : ExtraTemplatePath(s.programDir, index - kStandardTemplateCount + 1);
        errno = 0;
        if (!WriteTemplateFile(path, s.templates[i].text))
            failed.AddFailure(path, errno);
    }
}

// ---- [MsgSearch] ----

TMsgSearchOpts ReadMsgSearch(const ProfileFile& ini)
{
    TMsgSearchOpts o;
    o.useRegexp = ReadSettingBool(ini, "MsgSearch", "UseRegexp", false);
    o.inBody = ReadSettingBool(ini, "MsgSearch", "InBody", false);
    o.caseSense = ReadSettingBool(ini, "MsgSearch", "CaseSense", false);
    o.text = ReadSettingString(ini, "MsgSearch", "Text", "");
    return o;
}

void WriteMsgSearch(ProfileFile& ini, const TMsgSearchOpts& o)
{
    WriteSettingBool(ini, "MsgSearch", "UseRegexp", o.useRegexp);
    WriteSettingBool(ini, "MsgSearch", "InBody", o.inBody);
    WriteSettingBool(ini, "MsgSearch", "CaseSense", o.caseSense);
    ini.WriteString("MsgSearch", "Text", o.text);
}

// ---- [Colors] ----

std::array<TColorRef, kEditColorCount> DefaultEditColors(const TSystemColors& sys)
{
    return {sys.window,   sys.window,   sys.windowText, sys.highlight, sys.highlightText,
            0x800080,     0x00006E,     0x00C000,       0xC0C000,      0x008000,
            0x0000FF,     0xC0C0C0,     0xFF0000,       0xC00000,      0x0000FF,
            0xFFFF00,     0x808080,     0x0000C0,       0x00FF00,      0xC00000,
            0x0000FF};
}

std::array<TColorRef, kMsgListColorCount> DefaultMsgListColors(const TSystemColors& sys)
{
    return {0xF09696, 0xBE0000, 0xC0C0C0, sys.window, sys.windowText, sys.highlightText, sys.highlight};
}

template <size_t N>
void ReadColors(const ProfileFile& ini, const char* prefix, std::array<TColorRef, N>& colors)
{
    for (size_t i = 0; i < N; ++i) {
        std::string key = prefix + std::to_string(i + 1);
        colors[i] = static_cast<TColorRef>(ini.ReadInt("Colors", key, static_cast<int>(colors[i])));
    }
}

template <size_t N>
void WriteColors(ProfileFile& ini, const char* prefix, const std::array<TColorRef, N>& colors)
{
    for (size_t i = 0; i < N; ++i)
        ini.WriteInt("Colors", prefix + std::to_string(i + 1), static_cast<int>(colors[i]));
}

// ---- [AreaSort] ----

std::vector<int> ReadSortRules(const ProfileFile& ini)
{
    int count = std::min(ini.ReadInt("AreaSort", "Count", 0), kMaxListCount);
    if (count <= 0)
        return {1};
    std::vector<int> rules;
    for (int i = 1; i <= count; ++i) {
        int rule = ini.ReadInt("AreaSort", "Rule" + std::to_string(i), 1);
        rules.push_back(rule >= -6 && rule <= 6 ? rule : 0);
    }
    return rules;
}

void WriteSortRules(ProfileFile& ini, const std::vector<int>& rules)
{
    ini.WriteInt("AreaSort", "Count", static_cast<int>(rules.size()));
    for (size_t i = 0; i < rules.size(); ++i)
        ini.WriteInt("AreaSort", "Rule" + std::to_string(i + 1), rules[i]);
}

// ---- [Editor] ----

TEditorSettings ReadEditor(const ProfileFile& ini, const TSettingsEnvironment& env)
{
    TEditorSettings e;
    e.tabSize = ini.ReadInt("Editor", "TabSize", 4);
    e.showTabs = ReadSettingBool(ini, "Editor", "ShowTabs", false);
    e.wordWrap = ReadSettingBool(ini, "Editor", "WordWrap", true);
    e.replaceTabs = ReadSettingBool(ini, "Editor", "ReplaceTabs", false);
    e.autoIndent = ReadSettingBool(ini, "Editor", "AutoIndent", false);
    e.equalTabs = ReadSettingBool(ini, "Editor", "EqualTabs", true);
    e.autoAka = ReadSettingBool(ini, "Editor", "AutoAka", true);
    e.useStdKeys = ReadSettingBool(ini, "Editor", "UseStdKeys", true);
    e.lineLen = ini.ReadInt("Editor", "LineLen", 80);
    e.useDos = ReadSettingBool(ini, "Editor", "UseDos", true);
    // Asking the system for fonts costs time, so only when the file names no face.
    if (ini.HasKey("Editor", "Font.Face"))
        e.fontFace = ReadSettingString(ini, "Editor", "Font.Face", "");
    else if (env.fixedFontFace)
        e.fontFace = ReadSettingString(ini, "Editor", "Font.Face", env.fixedFontFace(e.useDos));
    e.fontSize = ini.ReadInt("Editor", "Font.Size", 10);
    return e;
}

void WriteEditor(ProfileFile& ini, const TEditorSettings& e)
{
    ini.WriteInt("Editor", "TabSize", e.tabSize);
    WriteSettingBool(ini, "Editor", "ShowTabs", e.showTabs);
    WriteSettingBool(ini, "Editor", "WordWrap", e.wordWrap);
    WriteSettingBool(ini, "Editor", "ReplaceTabs", e.replaceTabs);
    WriteSettingBool(ini, "Editor", "AutoIndent", e.autoIndent);
    WriteSettingBool(ini, "Editor", "EqualTabs", e.equalTabs);
    WriteSettingBool(ini, "Editor", "AutoAka", e.autoAka);
    WriteSettingBool(ini, "Editor", "UseStdKeys", e.useStdKeys);
    ini.WriteInt("Editor", "LineLen", e.lineLen);
    WriteSettingBool(ini, "Editor", "UseDos", e.useDos);
    ini.WriteString("Editor", "Font.Face", e.fontFace);
    ini.WriteInt("Editor", "Font.Size", e.fontSize);
}

// Column widths as "50,150,...": each a positive number of pixels; an empty or damaged list is
// none (the windows' own widths then stand).
std::vector<int> ReadWidths(const ProfileFile& ini, const char* key)
{
    std::vector<int> widths;
    const std::string text = ReadSettingString(ini, "Layout", key, "");
    size_t at = 0;
    while (at < text.size() && widths.size() < 64) {
        size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        const long w = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || w <= 0 || w > 10000)
            return {};
        widths.push_back(int(w));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return widths;
}

void WriteWidths(ProfileFile& ini, const char* key, const std::vector<int>& widths)
{
    if (widths.empty())
        return;
    std::string text;
    for (size_t i = 0; i < widths.size(); ++i)
        text += (i ? "," : "") + std::to_string(widths[i]);
    ini.WriteString("Layout", key, text);
}

void ReadUserInfo(const ProfileFile& ini, TSettings& s)
{
    s.names = ReadStringList(ini, "UserInfo", "Name", "NNames");
    if (s.names.empty())
        s.names.push_back(kDefaultName);
    s.addresses = ReadAddresses(ini);
}

// The twit list and the spelling keys. Returns the twit entries that are no valid pattern.
std::vector<std::string> ReadTwitListAndSpelling(const ProfileFile& ini, TSettings& s)
{
    s.twits.hide = ReadSettingBool(ini, "TwitList", "Hide", false);
    s.spellCheck = ReadSettingBool(ini, "Spelling", "Enabled", true);
    s.spellLanguages = ReadSettingString(ini, "Spelling", "Languages", "ru_RU,en_US");
    return s.twits.SetEntries(ReadStringList(ini, "TwitList", "Twit", "Count"));
}

void ReadPathKeys(const ProfileFile& ini, TSettings& s)
{
    s.pathSubsts = ReadSubsts(ini);
    s.replSlash = ReadSettingBool(ini, "Paths", "ReplSlash", true);
}

void ReadTosserKeys(const ProfileFile& ini, TSettings& s)
{
    s.tosserPath = ReadSettingString(ini, "Tosser", "Path", "");
    s.tosserType = ini.ReadInt("Tosser", "Type", -1);
}

// Every key of the record, in the save order, into `ini` (the template files aside).
void WriteSettingsKeys(ProfileFile& ini, const TSettings& s)
{
    ini.WriteInt("Interface", "Cool", s.coolSetting ? 1 : 0);
    for (const TEchoAreaPtr& area : s.areas)
        area->WriteNewCount(ini);

    WriteStringList(ini, "UserInfo", "Name", "NNames", s.names);
    WriteAddresses(ini, s.addresses);
    WriteStringList(ini, "TwitList", "Twit", "Count", s.twits.Entries());
    WriteSettingBool(ini, "TwitList", "Hide", s.twits.hide);
    WriteSettingBool(ini, "Spelling", "Enabled", s.spellCheck);
    ini.WriteString("Spelling", "Languages", s.spellLanguages);

    WriteSubsts(ini, s.pathSubsts);
    ini.WriteString("Paths", "AreaDescrs", s.areaDescrsPath);
    WriteSettingBool(ini, "Paths", "ReplSlash", s.replSlash);

    ini.WriteInt("Tosser", "Type", s.tosserType);
    ini.WriteString("Tosser", "Path", s.tosserPath);

    WriteTemplateNames(ini, s);

    ini.WriteString("Common", "PID", s.kludgeDefaults.pid);
    // An empty value is not written back, so that it stays the clock's offset.
    if (!s.kludgeDefaults.tzutc.empty() || ini.HasKey("Common", "TZUTC"))
        ini.WriteString("Common", "TZUTC", s.kludgeDefaults.tzutc);
    ini.WriteString("Common", "CHRS", s.kludgeDefaults.chrs);
    WriteMsgSearch(ini, s.msgSearch);
    s.textSearch.Save(ini, "TextSearch");
    s.textReplace.Save(ini, "TextReplace");

    ini.WriteInt("Layout", "HorzSplitter", s.horzSplitter);
    ini.WriteInt("Layout", "VertSplitter", s.vertSplitter);
    if (s.editWidth > 0 && s.editHeight > 0) {
        ini.WriteInt("Layout", "EditWidth", s.editWidth);
        ini.WriteInt("Layout", "EditHeight", s.editHeight);
    }
    WriteWidths(ini, "MsgListColumns", s.msgListColumns);
    WriteWidths(ini, "AreaListColumns", s.areaListColumns);
    WriteSettingBool(ini, "Interface", "HideAreasWithoutNew", s.hideAreasWithoutNew);

    ini.WriteString("Nodelists", "Path", s.nodelist.nodelistPath);

    WriteLineList(ini, "Tearlines", s.tearlines);
    WriteLineList(ini, "Origins", s.origins);
    WriteLineList(ini, "Taglines", s.taglines);

    WriteColors(ini, "Edit", s.editColors);
    WriteColors(ini, "MsgList", s.msgListColors);

    WriteSortRules(ini, s.areaSortRules);

    WriteEditor(ini, s.editor);

    ini.WriteInt("Common", "Charset", s.charset);
    WriteSettingBool(ini, "Common", "CharsetKludges", s.charsetKludges);
    ini.WriteString("Common", "OutCharset", OutCharsetName(s.outCharset));
    // Groups and key bindings are written only from a record that was loaded (its key tables
    // hold their command ids), so that an empty list never replaces the file's own.
    if (s.keys[0].command != 0) {
        WriteAreaGroups(ini, s.groups);
        SaveKeyBindings(ini, s.keys);
    }
}

// Puts back into `ini` every key whose value in `disk` (the file as it is now) differs from
// `asRead` (the file as this program last read or wrote it): the user edited it meanwhile.
void KeepHandEdits(ProfileFile& ini, const ProfileFile& disk, const ProfileFile& asRead)
{
    for (const std::string& section : disk.Sections()) {
        for (const std::string& key : disk.Keys(section)) {
            const std::string now = disk.ReadString(section, key, "");
            if (!asRead.HasKey(section, key) || asRead.ReadString(section, key, "") != now)
                ini.WriteString(section, key, now);
        }
    }
}

// The document a save writes: the file as it is now, the record's keys over it, the hand edits
// kept. False when the file exists but cannot be read.
bool MergedDocument(const TSettings& s, ProfileFile& ini, ProfileFile& disk)
{
    disk = ProfileFile(s.iniPath);
    const bool readable = disk.Load() != ProfileFile::LoadStatus::Unreadable;
    ini = disk;
    WriteSettingsKeys(ini, s);
    KeepHandEdits(ini, disk, s.fileAsRead);
    return readable;
}

std::string WithoutTrailingSeparator(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

}  // namespace

std::string ProgramDirectory()
{
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

TSettingsLoadResult LoadSettings(TSettings& s, TMessageStrings& strings, const TSettingsEnvironment& env)
{
    TSettingsLoadResult result;

    s.programDir = WithoutTrailingSeparator(env.programDir);
    s.iniPath = InProgramDir(s.programDir, "lorvanta.ini");
    ProfileFile ini(s.iniPath);
    result.settingsFile = ini.Load();
    s.fileAsRead = ini;

    s.coolActive = s.coolSetting = ReadSettingBool(ini, "Interface", "Cool", true);

    ReadUserInfo(ini, s);
    result.badTwitEntries = ReadTwitListAndSpelling(ini, s);

    s.areaDescrsPath = ReadSettingString(ini, "Paths", "AreaDescrs", "");
    ReadAreaDescriptions(s);
    ReadPathKeys(ini, s);

    ReadTosserKeys(ini, s);
    // The area list, each area's [NewMessages] count, and the background description fill.
    result.tosser = ReadTosserConfig(s, s.tosserPath, s.tosserType, ini, GlobalDescriptionFill());
    result.tosser.areas.clear();

    s.templates = ReadTemplates(ini, s.programDir);

    s.kludgeDefaults.pid = ReadSettingString(ini, "Common", "PID", "Lorvanta");
    // Without a TZUTC of the user's own, every message gets the local clock's offset when it is
    // written (a fixed text would be wrong for half the year wherever clocks change).
    s.kludgeDefaults.tzutc = ReadSettingString(ini, "Common", "TZUTC", "");
    s.kludgeDefaults.chrs = ReadSettingString(ini, "Common", "CHRS", "CP866 2");
    s.kludgeDefaults.serialFile = InProgramDir(s.programDir, "lorvanta.msgid");
    s.msgSearch = ReadMsgSearch(ini);
    s.textSearch.Load(ini, "TextSearch");
    s.textReplace.Load(ini, "TextReplace");

    s.vertSplitter = ini.ReadInt("Layout", "VertSplitter", 150);
    s.horzSplitter = ini.ReadInt("Layout", "HorzSplitter", 150);
    s.layoutSaved = ini.HasKey("Layout", "VertSplitter") && ini.HasKey("Layout", "HorzSplitter");
    s.msgListColumns = ReadWidths(ini, "MsgListColumns");
    s.areaListColumns = ReadWidths(ini, "AreaListColumns");
    s.hideAreasWithoutNew = ReadSettingBool(ini, "Interface", "HideAreasWithoutNew", false);
    s.editWidth = ini.ReadInt("Layout", "EditWidth", 0);
    s.editHeight = ini.ReadInt("Layout", "EditHeight", 0);

    s.nodelist.nodelistPath = ReadSettingString(ini, "Nodelists", "Path", s.programDir);
    if (!s.nodelist.nodelistPath.empty() && s.nodelist.nodelistPath.back() != '/')
        s.nodelist.nodelistPath += '/';
    s.nodelist.ndlPath = InProgramDir(s.programDir, "lorvanta.ndl");

    s.tearlines = ReadLineList(ini, "Tearlines", kUseInNetmail | kUseInEchomail);
    if (s.tearlines.path.empty() && s.tearlines.lines.empty())
        s.tearlines.lines.push_back(kDefaultTearline);
    s.origins = ReadLineList(ini, "Origins", kUseInEchomail);
    s.taglines = ReadLineList(ini, "Taglines", kUseInNetmail | kUseInEchomail);

    s.editColors = DefaultEditColors(env.systemColors);
    ReadColors(ini, "Edit", s.editColors);
    s.msgListColors = DefaultMsgListColors(env.systemColors);
    ReadColors(ini, "MsgList", s.msgListColors);

    s.areaSortRules = ReadSortRules(ini);
    SortAreas(s);

    s.editor = ReadEditor(ini, env);

    result.stringsFile = strings.Load(InProgramDir(s.programDir, "lorvanta.str"));

    s.charset = ini.ReadInt("Common", "Charset", 25);
    s.charsetKludges = ReadSettingBool(ini, "Common", "CharsetKludges", true);
    s.outCharset = ParseOutCharset(ReadSettingString(ini, "Common", "OutCharset", "CP866"));
    if (s.outCharset < 0)
        s.outCharset = 25;
    s.groups = ReadAreaGroups(ini);
    s.keys = LoadKeyBindings(ini);
    return result;
}

TSettingsSaveResult SaveSettings(TSettings& s)
{
    TSettingsSaveResult result;
    ProfileFile ini, disk;
    const bool iniReadable = MergedDocument(s, ini, disk);
    WriteTemplateFiles(s, result);
    errno = 0;
    if (!iniReadable || !ini.Save())
        result.AddFailure(s.iniPath, iniReadable ? errno : 0, true);
    else
        s.fileAsRead = ini;
    return result;
}

ProfileFile SettingsKeys(const TSettings& s)
{
    ProfileFile keys;
    WriteSettingsKeys(keys, s);
    return keys;
}

TSettingsSaveResult SaveChangedSettings(TSettings& s, const ProfileFile& before)
{
    const ProfileFile after = SettingsKeys(s);
    ProfileFile disk(s.iniPath);
    disk.Load();
    // A key changed just now counts as not edited by hand: the file's value is taken as the one
    // last read, so the save writes the record's.
    for (const std::string& section : after.Sections()) {
        for (const std::string& key : after.Keys(section)) {
            const std::string now = after.ReadString(section, key, "");
            if (before.HasKey(section, key) && before.ReadString(section, key, "") == now)
                continue;
            if (disk.HasKey(section, key))
                s.fileAsRead.WriteString(section, key, disk.ReadString(section, key, ""));
        }
    }
    return SaveSettings(s);
}

ProfileFile ReloadSettingsFile(TSettings& s)
{
    ProfileFile ini, disk;
    if (!MergedDocument(s, ini, disk)) {
        ini = ProfileFile(s.iniPath);
        WriteSettingsKeys(ini, s);
        return ini;
    }
    ReadUserInfo(ini, s);
    ReadTwitListAndSpelling(ini, s);
    const std::string descriptions = s.areaDescrsPath;
    s.areaDescrsPath = ReadSettingString(ini, "Paths", "AreaDescrs", "");
    if (s.areaDescrsPath != descriptions)
        ReadAreaDescriptions(s);
    ReadPathKeys(ini, s);
    ReadTosserKeys(ini, s);
    s.areaSortRules = ReadSortRules(ini);
    // The hand edits are the record's own now.
    s.fileAsRead = disk;
    return ini;
}

TSettings& GlobalSettings()
{
    static TSettings settings;
    return settings;
}

TMessageStrings& GlobalMessageStrings()
{
    static TMessageStrings strings;
    return strings;
}

TSettingsLoadResult LoadSettings(const TSettingsEnvironment& env)
{
    return LoadSettings(GlobalSettings(), GlobalMessageStrings(), env);
}

TSettingsSaveResult SaveSettings() { return SaveSettings(GlobalSettings()); }
