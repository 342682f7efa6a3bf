// The program's settings at start and at exit: everything the core keeps in the settings record
// (the settings file, the strings file, templates, groups, key bindings, the area list from the
// tosser configuration with the areas' new-message counts and descriptions, sorted), and what is
// written back when the main window goes.
#pragma once

#include <QString>
#include <string>

#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "nodelist/IndexLoader.h"

class QWidget;

struct TProgramStartResult {
    TSettingsLoadResult settings;
    TTosserReadResult tosser;  ///< status and issues of reading the tosser configuration
};

/// Loads the process-wide settings record and strings from `programDir` (the working
/// directory at start-up). The area descriptions are filled in the background; call
/// ApplyAreaDescriptions on idle to take them over. The nodelist index loads on a worker thread.
TProgramStartResult LoadProgramSettings(const std::string& programDir);
/// Writes the settings record back: the settings file, the template files, the new-message
/// counts, the groups and the key bindings, then the nodelist index (after its load has ended).
/// Files that could not be written are listed.
TSettingsSaveResult SaveProgramSettings();
/// The nodelist index of this run (null before LoadProgramSettings); look-ups use TryIndex or Wait.
nodelist::TNodelistLoader* ProgramNodelist();

/// Reads the tosser configuration again with the configured path and type and sorts the areas.
/// The old area objects are gone afterwards.
TTosserReadResult RescanAreas();
/// Reads the area descriptions file again and starts filling the areas' descriptions.
void RereadAreaDescriptions();
/// Takes over descriptions that the background fill has found; true when any area changed.
bool ApplyAreaDescriptions();

/// The text shown over an empty area list: how to configure a tosser when none is configured,
/// or which configuration could not be read; "" when the list is empty for another reason.
QString AreaListHint();

/// The help file path for the program file `programPath`: the program's path with ".hlp", its
/// last three characters replaced by "chm" when it is longer than 4 characters.
QString HelpPathFor(const QString& programPath);
void SetHelpFilePath(const QString& path);
QString HelpFilePath();

/// What help opens: the help file when it exists; else the HTML manual installed beside the
/// program (share/lorvanta/manual/index.html); else, for a program run from its build folder, the
/// manual of the source tree. Empty when there is none.
QString ManualPath();

/// Opens the manual in the desktop's browser; says so in a message box over `parent` when there is
/// none or the browser cannot be started.
void OpenManual(QWidget* parent);
