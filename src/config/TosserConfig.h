// The area list comes from the mail tosser's own configuration: Fastecho's binary file, a
// squish.cfg, an HPT configuration (with the files it includes) or an areas.bbs list. Each reader
// turns the areas it recognises into plain area records; ReadTosserConfig then builds the area
// objects from them, replacing the settings record's area list. Base paths pass through the
// user's path substitutions first, so a configuration written on DOS or Windows works here.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "config/TosserRecords.h"
#include "msgbase/MsgBase.h"
#include "platform/ProfileFile.h"

class TAreaDescriptionFill;

/// The context of the settings record: its first address (0:0/0.0 when it has none), its
/// substitutions and its ReplSlash switch.
TTosserReadContext ReadContextOf(const TSettings& settings);

/// Longest line the text readers take; the rest of a longer line is dropped.
constexpr size_t kMaxConfigLineLength = 510;
/// Deepest nesting of HPT include files followed (real configurations nest a few levels).
constexpr size_t kMaxIncludeDepth = 64;

/// Splits a configuration line into tokens. Outside quotes a space or a tab ends a non-empty token,
/// and a double quote ends one the same way and opens a quoted token, which takes every character
/// up to the next double quote and always counts, even when empty. Quotes are not kept.
std::vector<std::string> SplitTokens(std::string_view line);

/// Applies the first pair whose "from" text begins the path (case matters; an empty "from"
/// matches everything), replacing that beginning by its "to" text; at most one pair. With
/// `replSlash`, every backslash of the result then becomes the native separator '/'.
std::string SubstitutePath(const std::string& path,
                           const std::vector<std::pair<std::string, std::string>>& substs, bool replSlash);
std::string SubstitutePath(const std::string& path, const TTosserReadContext& context);

/// True when the path names an existing folder (letter case resolved); false when nothing of that
/// name exists or it is a file.
bool IsFolder(const std::string& path);

/// The four readers. Each reads `path` and returns the areas in file order; a file that cannot be
/// opened gives CannotOpen and no areas.
///
/// Areas passed through without a base (squish.cfg -0, HPT path "passthrough", areas.bbs path "-"
/// or "X") are in no list.
///
/// squish.cfg: NetArea, EchoArea, BadArea, DupeArea and LocalArea lines, with -$, -$g, -p, -$n. An
/// area with -$ is a Squish base, any other a *.msg folder (Squish's default).
TTosserReadResult ReadSquishConfig(const std::string& path, const TTosserReadContext& context);
/// HPT: as squish.cfg plus NetmailArea, with -g, -b, -a, -d; EchoAreaDefaults options go in front of
/// the options of every EchoArea line after them. -b Jam, Squish or Msg names the base kind; without
/// it the folder test decides (*.msg for an existing folder, else JAM). "include FILE" lines are
/// followed up to kMaxIncludeDepth files deep (a relative name counts from the including file's
/// folder, then from the working directory; the name passes through the substitutions first);
/// each file is read once.
TTosserReadResult ReadHptConfig(const std::string& path, const TTosserReadContext& context);
/// areas.bbs: "path tag" lines; a path starting with '$' names a Squish base.
TTosserReadResult ReadAreasBbs(const std::string& path, const TTosserReadContext& context);
/// Fastecho's binary configuration. A file shorter than its header gives Truncated and no areas;
/// counts or sizes that run past the end of the file stop the reading there (Truncated, with the
/// areas read before that point). Nothing outside the file is ever read.
TTosserReadResult ReadFastechoConfig(const std::string& path, const TTosserReadContext& context);

/// Runs the reader of `type` (any other type reads nothing: NoTosser).
TTosserReadResult ReadTosserAreas(const std::string& path, int type, const TTosserReadContext& context);

/// The area object of a record: TSqEchoArea, TJamEchoArea or TMsgEchoArea by the base kind,
/// opened with mode 2 (created when missing). A base that cannot be opened still gives an area.
TEchoAreaPtr MakeEchoArea(const TAreaRecord& record);

/// Stores `path` and `type` into the record and reads the configuration. For the four known
/// types the old areas are freed first (a description fill still running is stopped and waited
/// for before that) and the list becomes the areas read, whatever the status; every area then
/// reads its [NewMessages] count from `settingsFile` and `fill` is started over the new list.
/// Any other type leaves the list as it is. The caller sorts the areas afterwards.
TTosserReadResult ReadTosserConfig(TSettings& settings, const std::string& path, int type,
                                   const platform::ProfileFile& settingsFile, TAreaDescriptionFill& fill);

/// Frees every area (stopping a running description fill first).
void FreeAreas(TSettings& settings, TAreaDescriptionFill& fill);
