// The start-up load of the core.

#include "config/ProgramState.h"

#include "config/AreaDescriptions.h"
#include "config/AreaGroups.h"
#include "model/EchoArea.h"

TProgramLoadResult LoadProgramState(TSettings& settings, TMessageStrings& strings, const std::string& programDir)
{
    TProgramLoadResult result;
    TSettingsEnvironment env;
    env.programDir = programDir;
    result.settings = LoadSettings(settings, strings, env);

    result.tosser = result.settings.tosser;
    result.settingsFile = platform::ProfileFile(settings.iniPath);
    result.settingsFile.Load();

    // The description fill that the load started runs to its end here: nothing else is going on
    // while the tool starts. Then the sort sees the descriptions too.
    TAreaDescriptionFill& fill = GlobalDescriptionFill();
    fill.Wait();
    fill.Apply(settings);
    SortAreas(settings);
    return result;
}

std::vector<std::string> ConfiguredNodelists(const platform::ProfileFile& settingsFile)
{
    return ReadStringList(settingsFile, "Nodelists", "List", "Count");
}
