// A new program directory gets the strings file and the standard templates shipped with the
// program, so that message boxes and new messages have their texts from the first start on.
#pragma once

#include <string>
#include <vector>

/// Copies the shipped lorvanta.str and each shipped standard template into `programDir` where
/// that file is missing, from the installed data folder `dataDir` (share/lorvanta) when it has
/// the file, else from the copies built into the program. Existing files are never touched.
/// Returns the files that were missing and could not be written.
std::vector<std::string> InstallShippedFiles(const std::string& programDir, const std::string& dataDir = {});
