// Reading the program's own command-line options.

#include "app/CommandLine.h"

#include "compose/Version.h"

TProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments)
{
    TProgramOptions o;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--dir") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                o.error = "option --dir needs a value (DIR)";
                return o;
            }
            o.dir = arguments[++i];
        } else if (a.starts_with("--dir=")) {
            o.dir = a.substr(6);
            if (o.dir.empty()) {
                o.error = "option --dir needs a value (DIR)";
                return o;
            }
        }
    }
    return o;
}

std::string ProgramUsage()
{
    return "usage: lorvanta [--dir DIR] [-nosplash]\n"
           "\n"
           "A FidoNet mail reader and editor. It reads the areas from the tosser configuration\n"
           "named in lorvanta.ini and opens their message bases in place.\n"
           "\n"
           "options:\n"
           "  --dir DIR    use DIR as the program directory (lorvanta.ini, lorvanta.str,\n"
           "               the templates and the compiled nodelist)\n"
           "  --help       show this text and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "Without --dir the program directory is the working directory when it holds\n"
           "lorvanta.ini; an installed program otherwise uses $XDG_CONFIG_HOME/lorvanta\n"
           "(~/.config/lorvanta), where its first start copies the shipped files.\n";
}

std::string ProgramVersionLine() { return std::string(ProductName()) + " " + ProductVersion() + "\n"; }
