// An area group: a set of areas (by tag) with their own sender, addressee, template choice and
// signature switches for new messages. Stored in the settings file as one "Group.%d" section each.
#pragma once

#include <array>
#include <string>
#include <vector>

struct TAreaGroup {
    std::string name;
    std::vector<std::string> members;      ///< area tags (one blank-separated string in the file)
    std::array<int, 6> templ = {0, 1, 2, 3, 4, 5};  ///< template index used for each standard kind
    bool useTagline = true;
    bool useOrigin = true;
    bool useTearline = true;
    std::string whoTo;                     ///< default addressee (at most 35 characters used)
    int attr = 256;                        ///< attribute bits shown on the groups page (256 Local)
    std::string sysop;                     ///< sender name (at most 35 characters used)
    /// The set new messages of the group are written in: 25 (CP866) or 26 (UTF-8); -1 in a
    /// group read from the settings file that names none, which then takes [Common] OutCharset.
    int outCharset = -1;
    /// Dictionaries for spelling ("ru_RU,en_US"); empty: those of [Spelling] Languages.
    std::string spellLanguages;
};

/// The value of an OutCharset key: 25 for "CP866", 26 for "UTF-8" (any case, with or without the
/// hyphen); -1 for an empty or any other value.
int ParseOutCharset(const std::string& value);
/// The OutCharset text of a set: "UTF-8" or "CP866".
const char* OutCharsetName(int set);
