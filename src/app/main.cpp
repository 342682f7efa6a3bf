// Lorvanta: a FidoNet mail reader and editor.

#include <cerrno>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/LorvantaApp.h"
#include "config/ProgramLocation.h"
#include "platform/File.h"

namespace {

// Settles the program directory and makes it the working directory, where every part of the
// program looks for its files. Returns false (and says why) when there is none to be had.
bool EnterProgramDirectory(const TProgramOptions& options)
{
    const std::string dir = ChooseProgramDirectory(CurrentProgramLocationInputs(options.dir));
    if (dir.empty()) {
        std::cerr << "lorvanta: no program directory: set HOME or XDG_CONFIG_HOME, or give --dir DIR\n";
        return false;
    }
    if (!options.dir.empty() && !platform::DirectoryExists(dir)) {
        std::cerr << "lorvanta: " << dir << ": no such folder\n";
        return false;
    }
    if (!platform::DirectoryExists(dir) && !platform::MakeDirectories(dir)) {
        std::cerr << "lorvanta: " << dir << ": cannot be created: " << std::strerror(errno) << '\n';
        return false;
    }
    if (::chdir(dir.c_str()) != 0) {
        std::cerr << "lorvanta: " << dir << ": " << std::strerror(errno) << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const TProgramOptions options = ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::cerr << "lorvanta: " << options.error << " (see lorvanta --help)\n";
        return 2;
    }
    if (options.help) {
        std::cout << ProgramUsage();
        return 0;
    }
    if (options.version) {
        std::cout << ProgramVersionLine();
        return 0;
    }
    if (!EnterProgramDirectory(options))
        return 1;
    CLorvantaApp app(argc, argv);
    if (!app.InitInstance())
        return 1;
    return app.exec();
}
