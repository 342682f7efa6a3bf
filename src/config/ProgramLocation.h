// Where the program's own files live. The program directory holds lorvanta.ini, lorvanta.str,
// the templates and the compiled nodelist. A program run from its build folder keeps them in the
// folder it was started in; an installed program keeps them in the user's configuration folder,
// never under the install prefix, and copies the shipped texts there from share/lorvanta.
#pragma once

#include <string>

/// What the choice of the program directory depends on.
struct TProgramLocationInputs {
    std::string explicitDir;   ///< given with --dir; empty when not given
    std::string workingDir;    ///< the working directory at start-up
    std::string dataDir;       ///< share/lorvanta of an installed program; empty when not installed
    std::string configHome;    ///< $XDG_CONFIG_HOME, may be empty
    std::string home;          ///< $HOME, may be empty
};

/// The installed data folder of the program at `executablePath` (`<prefix>/bin/x` gives
/// `<prefix>/share/lorvanta`) when it holds the shipped strings file; empty otherwise (a build
/// folder, or an installation without its data).
std::string InstalledDataDirectory(const std::string& executablePath);

/// The path of the running executable (empty when the system does not say).
std::string RunningExecutablePath();

/// The program directory for these inputs: the explicit folder; else the working directory when
/// it holds lorvanta.ini or the program is not installed; else $XDG_CONFIG_HOME/lorvanta (by
/// default ~/.config/lorvanta). Empty when an installed program finds neither variable set.
std::string ChooseProgramDirectory(const TProgramLocationInputs& in);

/// The inputs of this process: its working directory, its executable's data folder and the two
/// variables of the environment; `explicitDir` as given.
TProgramLocationInputs CurrentProgramLocationInputs(const std::string& explicitDir);
