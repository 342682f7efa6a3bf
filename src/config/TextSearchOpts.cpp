// Find and replace options in the settings file.

#include "config/TextSearchOpts.h"

#include "config/SettingsSections.h"

void TTextSearchOpts::Load(const platform::ProfileFile& file, std::string_view section)
{
    useRegexp = ReadSettingBool(file, section, "UseRegexp", false);
    caseSense = ReadSettingBool(file, section, "CaseSense", false);
    text = ReadSettingString(file, section, "Text", "");
}

void TTextSearchOpts::Save(platform::ProfileFile& file, std::string_view section) const
{
    WriteSettingBool(file, section, "UseRegexp", useRegexp);
    WriteSettingBool(file, section, "CaseSense", caseSense);
    file.WriteString(section, "Text", text);
}

void TTextReplOpts::Load(const platform::ProfileFile& file, std::string_view section)
{
    TTextSearchOpts::Load(file, section);
    replacement = ReadSettingString(file, section, "Replace", "");
}

void TTextReplOpts::Save(platform::ProfileFile& file, std::string_view section) const
{
    TTextSearchOpts::Save(file, section);
    file.WriteString(section, "Replace", replacement);
}
