// lorvanta-cli: the command-line companion of the program. Everything the program does to a base
// can be done and checked from a shell: list the areas of the tosser configuration, list, read,
// dump, post, delete and mark messages, keep last-read marks, search, export, compile and look up
// the nodelist, and make a demo point setup. It reads the program's settings (lorvanta.ini and
// lorvanta.str) from the working directory or from --dir DIR.

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "compose/Version.h"
#include "config/Settings.h"

namespace {

using cli::TInvocation;

struct TCommandEntry {
    const char* name;
    int (*run)(TInvocation& inv);
    const char* help;
};

const TCommandEntry kCommands[] = {
    {"areas", cli::RunAreas, "the configured areas with their message and new-message counts"},
    {"list", cli::RunList, "one line per message of an area"},
    {"personal", cli::RunPersonal, "the messages to the user in every area, newest first"},
    {"read", cli::RunRead, "the text of a message as the viewer shows it"},
    {"dump", cli::RunDump, "every field of messages: header, kludges, body, tail"},
    {"post", cli::RunPost, "write a new message or a reply"},
    {"delete", cli::RunDelete, "delete messages"},
    {"mark", cli::RunMark, "mark messages read or unread"},
    {"lastread", cli::RunLastRead, "show or set the last-read message"},
    {"search", cli::RunSearch, "find messages by text or pattern"},
    {"export", cli::RunExport, "export messages to a text file, or into a database table over ODBC"},
    {"nodelist", cli::RunNodelist, "compile the nodelists, look nodes up by name or address"},
    {"demo", cli::RunDemo, "create a complete demo point setup in a folder"},
};

void PrintUsage(std::ostream& out)
{
    out << "usage: lorvanta-cli [--dir DIR] COMMAND [ARGS...]\n       lorvanta-cli --version\n\n"
           "Works on the message bases of the tosser configuration named in lorvanta.ini, which is\n"
           "read from the working directory or from DIR (an installed tool started in a folder\n"
           "without lorvanta.ini uses $XDG_CONFIG_HOME/lorvanta, as the program does).\n\ncommands:\n";
    for (const TCommandEntry& c : kCommands) {
        std::string name = std::string("  ") + c.name;
        out << name << std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') << c.help << '\n';
    }
    out << "\n'lorvanta-cli COMMAND --help' shows the arguments and options of a command.\n";
}

std::string WorkingDirectory()
{
    std::vector<char> buf(4096);
    if (getcwd(buf.data(), buf.size()))
        return buf.data();
    return std::string();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dir;
    size_t i = 0;
    // Options of the tool itself stand before the command.
    while (i < args.size() && args[i].size() > 2 && args[i].compare(0, 2, "--") == 0) {
        if (args[i] == "--help") {
            PrintUsage(std::cout);
            return cli::kExitOk;
        }
        if (args[i] == "--version") {
            std::cout << "lorvanta-cli " << ProductVersion() << '\n';
            return cli::kExitOk;
        }
        if (args[i] == "--dir" && i + 1 >= args.size()) {
            std::cerr << "lorvanta-cli: option --dir needs a value (DIR)\n";
            return cli::kExitUsage;
        }
        if (args[i] == "--dir") {
            dir = args[i + 1];
            i += 2;
        } else if (args[i].compare(0, 6, "--dir=") == 0) {
            dir = args[i].substr(6);
            ++i;
        } else {
            std::cerr << "lorvanta-cli: unknown option " << args[i] << " (see lorvanta-cli --help)\n";
            return cli::kExitUsage;
        }
    }
    if (i >= args.size()) {
        PrintUsage(std::cerr);
        return cli::kExitUsage;
    }
    const std::string command = args[i];
    const TCommandEntry* entry = nullptr;
    for (const TCommandEntry& c : kCommands)
        if (command == c.name)
            entry = &c;
    if (!entry) {
        std::cerr << "lorvanta-cli: unknown command '" << command << "' (see lorvanta-cli --help)\n";
        return cli::kExitUsage;
    }
    TInvocation inv{std::vector<std::string>(args.begin() + long(i) + 1, args.end()), dir, WorkingDirectory(),
                    std::cin, std::cout, std::cerr, command};
    try {
        const int status = entry->run(inv);
        std::cout.flush();
        return status;
    } catch (const cli::TUsageError& e) {
        std::cout.flush();
        std::cerr << "lorvanta-cli " << command << ": " << e.what() << '\n';
        return cli::kExitUsage;
    } catch (const cli::TFailure& e) {
        std::cout.flush();
        std::cerr << "lorvanta-cli " << command << ": " << e.what() << '\n';
        return cli::kExitFailure;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "lorvanta-cli " << command << ": " << e.what() << '\n';
        return cli::kExitFailure;
    }
}
