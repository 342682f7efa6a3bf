// The program's own command-line options, read before the windowing system is touched, so that
// --help and --version work without a display. Everything else on the line (the splash switches,
// Qt's own options) is left to the application object.
#pragma once

#include <string>
#include <vector>

struct TProgramOptions {
    bool help = false;
    bool version = false;
    std::string dir;    ///< --dir DIR: the program directory; empty when not given
    std::string error;  ///< a line saying what is wrong with the command line; empty when none
};

TProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);

/// The text of --help.
std::string ProgramUsage();

/// The line of --version.
std::string ProgramVersionLine();
