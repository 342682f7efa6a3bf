// Faults the windows meet on files (a message that cannot be read, a mark that cannot be written,
// settings that cannot be read or saved): their texts come from the strings file by key (formatted
// with FormatText), name the file at fault, and go to the program's log before a window
// shows them.
#pragma once

#include <QLoggingCategory>
#include <string>
#include <string_view>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcFaults)

struct TProgramStartResult;
class TMessageStrings;

/// A file name as it goes into a text of the strings file (CP1251).
std::string PathText(const std::string& path);

/// Writes a fault's text (CP1251) to the log.
void LogFault(std::string_view textAnsi);

/// What the start could not read or install that the user must know, one text per fault
/// (CP1251), each also logged: a settings file or strings file that exists but cannot be read,
/// and the shipped files in `notInstalled` that could not be written into the program directory.
/// A missing settings file is a first start and no fault. A strings file that cannot be read is
/// told in the program's own words, as its keys are gone with it.
std::vector<std::string> StartFaults(const TProgramStartResult& start, const TMessageStrings& strings,
                                     const std::vector<std::string>& notInstalled);
