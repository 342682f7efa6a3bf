// Which area group applies to an area, the groups' sections in the settings file, and the order of
// the area list by the user's sort rules.
#pragma once

#include <string>
#include <vector>

#include "config/AreaGroup.h"
#include "config/Settings.h"
#include "platform/ProfileFile.h"

/// The group of an area: the first group listing the area's tag (ignoring case), else a default
/// group made for the area: no name, no members, templates 0..5, the first user name as sysop, and
/// for an area whose base is an echomail or local one attributes 256 (Local), addressee "All" and
/// the signature switches from the echomail bit of the line sets' use masks; for a netmail base
/// (a JAM netmail base too, which opens as a local one) attributes 257 (Local, Private), no
/// addressee and the netmail bits. An area without an open base counts by its type code.
TAreaGroup GroupOf(const TEchoArea& area, const TSettings& settings);

/// The tags of a Members value: split at blanks, a run of blanks being one separator, every token
/// (the last one too) a member; a text without blanks is one member.
std::vector<std::string> ParseMembers(const std::string& text);
/// The members joined with one blank between them.
std::string JoinMembers(const std::vector<std::string>& members);

/// After templates were removed: every template index of a group that is not below the number of
/// templates goes back to its own kind (entry j becomes j).
void CheckGroupTemplates(TSettings& settings);

/// One "Group.%d" section. Members are read whole, however long the value is.
TAreaGroup ReadAreaGroup(const platform::ProfileFile& file, int index);
void WriteAreaGroup(platform::ProfileFile& file, int index, const TAreaGroup& group);
/// [Common] NGroups and the sections "Group.0" ... (a negative or huge count reads as none or is
/// capped).
std::vector<TAreaGroup> ReadAreaGroups(const platform::ProfileFile& file);
void WriteAreaGroups(platform::ProfileFile& file, const std::vector<TAreaGroup>& groups);

/// Longest sort key compared; longer keys are cut there.
constexpr size_t kMaxSortKeyLength = 255;

/// The sort key of an area for rule |rule| (1 tag, 2 address, 3 description, 4 message count,
/// 5 base path, 6 type code; numbers as decimal text); "" for 0 and any other number.
std::string SortKey(const TEchoArea& area, int rule);

/// Compares two areas by the rules in order: the first rule whose keys are not both empty and
/// differ decides, by the bytes of the keys as unsigned characters, negated for a negative rule.
/// Returns <0, 0 or >0.
int CompareAreas(const TEchoArea& a, const TEchoArea& b, const std::vector<int>& rules);

/// Sorts settings.areas by settings.areaSortRules (areas that compare equal keep their order).
void SortAreas(TSettings& settings);
