// The process-wide settings record and its settings file lorvanta.ini. The record is filled once at
// start-up, before the main window exists, and written back once at a normal exit; in between the
// settings pages and the windows change it directly. Layers below this one never see the record:
// whatever they need of it reaches them as parameters.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/AreaGroup.h"
#include "config/EditorSettings.h"
#include "config/KeyBindings.h"
#include "config/MessageStrings.h"
#include "config/SettingsSections.h"
#include "config/Templates.h"
#include "config/TwitList.h"
#include "config/TosserRecords.h"
#include "model/EchoMessage.h"  // TKludgeDefaults: the PID, TZUTC and CHRS texts of new messages
#include "msgbase/MsgBase.h"
#include "platform/ProfileFile.h"
#include "textedit/MessageMatch.h"  // TMsgSearchOpts: the message search window's options
#include "textedit/TextSearch.h"  // TTextSearchOpts, TTextReplOpts: the editor's find and replace options

class TEchoArea;  // an area over one message base; defined by the message model

/// Owning pointer to an area. The deleter comes with the area from whoever builds it, so that this
/// record does not need the area's definition.
using TEchoAreaPtr = std::unique_ptr<TEchoArea, void (*)(TEchoArea*)>;

/// Where the nodelists are and where their compiled index lives. The index itself belongs to the
/// nodelist layer, which is given these paths.
struct TNodelistPaths {
    std::string ndlPath;       ///< full path of lorvanta.ndl
    std::string nodelistPath;  ///< folder of the raw nodelists, with its trailing separator
};

constexpr int kMsgListColorCount = 7;

/// The settings record. Empty until LoadSettings; it owns everything it holds.
struct TSettings {
    std::vector<TEchoAreaPtr> areas;  ///< built from the tosser configuration, then sorted
    size_t AreaCount() const { return areas.size(); }
    bool replSlash = false;
    std::string areaDescrsPath;
    std::vector<std::pair<std::string, std::string>> areaDescrs;  ///< (tag, description), by tag
    std::vector<std::pair<std::string, std::string>> pathSubsts;  ///< (from, to)
    std::vector<std::string> names;       ///< never empty after loading
    std::vector<TFidoAddr> addresses;     ///< never empty after loading; the first is the main one
    TTwitList twits;                      ///< authors hidden or dimmed in the message list
    bool spellCheck = true;               ///< [Spelling] Enabled: misspelt words underlined in the editor
    std::string spellLanguages = "ru_RU,en_US";  ///< [Spelling] Languages, for areas of no group naming its own
    std::vector<TTemplate> templates;     ///< 0..5 the standard kinds, then the extra templates
    std::string iniPath;
    bool coolActive = false;   ///< flat look in use during this run
    bool coolSetting = false;  ///< flat look to be saved (takes effect at the next start)
    TLineList origins;
    TLineList tearlines;
    TLineList taglines;
    TKludgeDefaults kludgeDefaults;
    TMsgSearchOpts msgSearch;
    TTextSearchOpts textSearch;
    TTextReplOpts textReplace;
    TNodelistPaths nodelist;
    std::array<TColorRef, kEditColorCount> editColors{};
    std::array<TColorRef, kMsgListColorCount> msgListColors{};
    std::string tosserPath;
    int tosserType = -1;
    int vertSplitter = 0;  ///< pixels
    int horzSplitter = 0;  ///< pixels
    /// The splitter positions came from the settings file; without them the window lays its
    /// panes out in proportion to its size until the user moves a bar.
    bool layoutSaved = false;
    std::vector<int> msgListColumns;   ///< [Layout] MsgListColumns: widths of the message list's columns
    std::vector<int> areaListColumns;  ///< [Layout] AreaListColumns: widths of the area list's columns
    bool hideAreasWithoutNew = false;  ///< [Interface] HideAreasWithoutNew: the area list shows only areas with new mail
    int editWidth = 0;     ///< size of the last editor window closed, pixels; 0: not known yet
    int editHeight = 0;
    std::vector<int> areaSortRules;  ///< never empty after loading; each -6..6
    TEditorSettings editor;
    std::string programDir;  ///< no trailing separator; "" when the working directory is unknown
    int charset = 25;        ///< set the viewer reads a message in that names none (0..25, 26 UTF-8)
    /// A message's CHRS (CHARSET, CODEPAGE) kludge picks the set it is read in ([Common]
    /// CharsetKludges); off, every message is read in `charset`.
    bool charsetKludges = true;
    /// The set new messages are written in where their group names none: 25 CP866, 26 UTF-8
    /// ([Common] OutCharset).
    int outCharset = 25;
    std::vector<TAreaGroup> groups;
    std::array<TKeyBinding, kKeyBindingCount> keys{};  ///< main, navigation, editor tables
    /// The settings file as this program last read or wrote it. A key whose value on disk differs
    /// from it was edited by hand while the program ran: saving keeps that value.
    platform::ProfileFile fileAsRead;
};

/// The four system colours that some default colours take (0x00BBGGRR).
struct TSystemColors {
    TColorRef window = 0xFFFFFF;
    TColorRef windowText = 0x000000;
    TColorRef highlight = 0xD77800;
    TColorRef highlightText = 0xFFFFFF;
};

/// What loading needs from the running program.
struct TSettingsEnvironment {
    /// The program directory (the working directory at start-up); "" when it is unknown, in which
    /// case the files are looked for under their bare names.
    std::string programDir;
    TSystemColors systemColors;
    /// The face of the first fixed-pitch font for the OEM (true) or the ANSI (false) character set,
    /// used when the settings name none; may be empty, and then no face is the default.
    std::function<std::string(bool oem)> fixedFontFace;
};

/// The working directory, or "" when it cannot be obtained.
std::string ProgramDirectory();

struct TSettingsLoadResult {
    platform::ProfileFile::LoadStatus settingsFile = platform::ProfileFile::LoadStatus::Missing;
    TMessageStrings::LoadStatus stringsFile = TMessageStrings::LoadStatus::Missing;
    /// Entries of the twit list that are no valid pattern (kept in the file, matching nothing).
    std::vector<std::string> badTwitEntries;
    /// How the tosser configuration read went (its areas are in the record, not here).
    TTosserReadResult tosser;
};

struct TSettingsSaveResult {
    /// Files that could not be written; each was left on disk as it was. The settings file is also
    /// listed (and left alone) when it exists but cannot be read, since writing it then would drop
    /// the sections this program does not know.
    std::vector<std::string> failedFiles;
    /// Why each of them failed: the system's error number (errno), 0 when it was not the system.
    std::vector<int> failedErrors;
    bool Ok() const { return failedFiles.empty(); }
    void AddFailure(std::string path, int sysError, bool first = false)
    {
        failedFiles.insert(first ? failedFiles.begin() : failedFiles.end(), std::move(path));
        failedErrors.insert(first ? failedErrors.begin() : failedErrors.end(), sysError);
    }
};

/// Fills `settings` from lorvanta.ini in the program directory, reads the template files and the
/// strings file (into `strings`). A missing settings file gives every default; an unreadable one
/// gives the defaults as well and is reported. Areas, area descriptions, groups, key bindings and
/// the nodelist index are not touched here.
TSettingsLoadResult LoadSettings(TSettings& settings, TMessageStrings& strings, const TSettingsEnvironment& env);

/// Writes `settings` into settings.iniPath and the template files. The settings file is read again
/// first, so sections and keys this program does not write, comments and line order stay as they
/// are, and so does every key edited by hand in the file since it was last read or written (the
/// user's value wins over the record's). The file is replaced atomically: after a failure the old
/// file is intact. Template files are replaced one by one, each atomically.
TSettingsSaveResult SaveSettings(TSettings& settings);

/// The record's keys as a save writes them, in a document of their own (no file behind it).
platform::ProfileFile SettingsKeys(const TSettings& settings);

/// Saves as SaveSettings does after the user changed settings in the program itself: every key
/// whose value differs between `before` (SettingsKeys taken before the change) and the record now
/// gets the record's value even when it was also edited by hand in the file meanwhile, since the
/// user's latest word on it is the one just given. Other hand edits are kept as SaveSettings keeps
/// them.
TSettingsSaveResult SaveChangedSettings(TSettings& settings, const platform::ProfileFile& before);

/// Reads the settings file again for a rescan of the areas: keys edited by hand since the file was
/// last read or written are taken into the record for the sections the area list depends on
/// ([UserInfo], [Paths], [Tosser], [AreaSort]; the area descriptions file is read again when its
/// path changed). Other hand edits stay in the file and count from the next start. Returns the
/// settings document as a save would write it now (with the areas' [NewMessages] counts), from
/// which the areas built next read their counts. A file that cannot be read changes nothing.
platform::ProfileFile ReloadSettingsFile(TSettings& settings);

/// The process-wide record and strings, and the two calls over them.
TSettings& GlobalSettings();
TMessageStrings& GlobalMessageStrings();
TSettingsLoadResult LoadSettings(const TSettingsEnvironment& env);
TSettingsSaveResult SaveSettings();
