// The whole start-up load of the core, without windows: the settings file and the strings file,
// the area groups, the area list from the tosser configuration with each area's new-message count,
// the area descriptions and the sort of the list. The program's start-up and the command-line tool
// both begin with it, so they see the same areas in the same order.
#pragma once

#include <string>

#include "config/Settings.h"
#include "config/TosserConfig.h"

struct TProgramLoadResult {
    TSettingsLoadResult settings;
    TTosserReadResult tosser;  ///< status, issues; `areas` is left empty (they are in the record)
    /// The settings document as read, for the [NewMessages] counts and the [Nodelists] keys.
    platform::ProfileFile settingsFile;
};

/// Loads everything from the program directory `programDir` into `settings` and `strings`:
/// LoadSettings (groups, descriptions file, tosser configuration with areas opened and new counts
/// read), then waits for the description fill, applies it and sorts the areas again. Nothing is
/// written. A missing or unreadable file is reported in the result and gives its defaults.
TProgramLoadResult LoadProgramState(TSettings& settings, TMessageStrings& strings, const std::string& programDir);

/// The names of [Nodelists] List1..Count, the configured nodelists and point lists.
std::vector<std::string> ConfiguredNodelists(const platform::ProfileFile& settingsFile);
