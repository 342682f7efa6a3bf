// Value forms of the settings file shared by the section readers and writers: string values
// limited as the file format has always limited them, booleans, numbered string lists
// ("Count"/"Line%d", "NNames"/"Name%d") and the line sets of origins, tearlines and taglines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/MsgBase.h"
#include "platform/ProfileFile.h"

/// Longest string value kept: every value is read into a 255-byte buffer, so longer values are
/// cut to their first 254 bytes. Stored files rely on this; never change it.
constexpr size_t kMaxSettingLength = 254;

/// Upper bound for counts that size a list whatever keys are present (NAddrs, AreaSort Count,
/// ExtraTemplates, NSubsts). A damaged count cannot make the program allocate or open without end.
constexpr int kMaxListCount = 1000;

/// The value of a string key, cut to kMaxSettingLength bytes; `def` when the key is missing.
std::string ReadSettingString(const platform::ProfileFile& file, std::string_view section,
                              std::string_view key, std::string_view def);
/// Any non-zero number is true; a missing key gives `def`.
bool ReadSettingBool(const platform::ProfileFile& file, std::string_view section, std::string_view key,
                     bool def);
/// Writes 0 or 1.
void WriteSettingBool(platform::ProfileFile& file, std::string_view section, std::string_view key,
                      bool value);

/// A numbered string list: the count key (default 0) tells how many numbered keys to look at; for
/// i = 1..count the key `keyPrefix` + i (as "%d" makes it) is read and every non-empty value is
/// appended. Missing keys are skipped, so the list may be shorter than the count.
std::vector<std::string> ReadStringList(const platform::ProfileFile& file, std::string_view section,
                                        std::string_view keyPrefix, std::string_view countKey);
/// Writes the count, then the keys 1..N. Keys above N from an earlier, longer list stay in the file
/// but are outside the count.
void WriteStringList(platform::ProfileFile& file, std::string_view section, std::string_view keyPrefix,
                     std::string_view countKey, const std::vector<std::string>& list);

/// An address as the settings file and the tosser configurations write it, read the way
/// "%hu:%hu/%hu.%hu" reads: numbers are taken in that order while the separators match, and the
/// numbers the text does not give are 0 ("2:5020/1" has point 0, "2:5020" node and point 0).
TFidoAddr ScanAddress(const std::string& text);
/// An address typed by the user: "zone:net/node" or "zone:net/node.point", each number 0..65535,
/// blanks around it allowed and nothing else. Nothing when the text is not such an address.
std::optional<TFidoAddr> ParseTypedAddress(const std::string& text);

/// Bits of TLineList::use: where a set of lines is used.
constexpr int kUseInNetmail = 1;
constexpr int kUseInEchomail = 2;

/// One set of origin, tearline or tagline texts.
struct TLineList {
    std::string path;                ///< text file holding further lines; empty when none
    std::vector<std::string> lines;  ///< the lines kept in the settings file itself
    int use = 0;                     ///< kUseInNetmail | kUseInEchomail
};

/// Reads "Count"/"Line%d", then "Path", then "Use" (default `defaultUse`) of a section.
TLineList ReadLineList(const platform::ProfileFile& file, std::string_view section, int defaultUse);
/// Writes Count, Line1..N, Path, Use.
void WriteLineList(platform::ProfileFile& file, std::string_view section, const TLineList& list);
