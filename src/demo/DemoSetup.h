// A complete point setup for trying the program without a tosser of one's own: an HPT
// configuration (fidoconfig) with a netmail *.msg area, JAM and Squish echo areas and a bad-mail
// area, bases filled with Russian messages in CP866 (reply chains, quotes, kludges, SEEN-BY and
// PATH), a small nodelist and point list, taglines, and a lorvanta.ini that points at all of it.
// Every path in the setup is relative to its folder, which is the program directory the program
// is started in.
#pragma once

#include <string>
#include <vector>

/// A file the program ships (the strings file, the standard templates), written as it is.
struct TDemoFile {
    std::string name;
    std::string bytes;
};

enum class TDemoStatus {
    Created,
    NotEmpty,     ///< the folder exists and holds something: nothing was written
    CannotWrite,  ///< a file or folder could not be made; `path` names it
};

struct TDemoResult {
    TDemoStatus status = TDemoStatus::Created;
    std::string path;
};

/// Makes the setup in `dir` (created when missing; an existing folder must be empty, so that no
/// real setup is ever overwritten). `shipped` are written into the folder by name. The message
/// base layer must be started. On failure what was written so far stays.
TDemoResult WriteDemoSetup(const std::string& dir, const std::vector<TDemoFile>& shipped);
