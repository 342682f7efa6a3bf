// export: messages into a text file through the export template.

#include <cerrno>

#include "cli/Commands.h"
#include "compose/ComposeSettings.h"
#include "compose/FileExport.h"
#include "model/EchoArea.h"
#include "platform/File.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "export", "AREA [N...] --file F | AREA [N...] --odbc CONNECTION [--table NAME]",
    "Writes the messages (all when no number is given) one after another into the text file F,\n"
    "each rendered through the export template and converted to the Windows code page (CP1251)\n"
    "as the program's export does, with CR LF line ends. F is replaced as a whole, or left as it\n"
    "was on failure; a link is followed and F keeps its permissions. A pipe or a device such as\n"
    "/dev/stdout is written into as it is.",
    {{"file", "F", "the text file to write"},
     {"odbc", "CONNECTION", "instead, insert the messages as rows FROM, TO, SUBJ, MESSAGE (UTF-8 text) into a table\n"
                            "of this ODBC connection (\"DRIVER=SQLite3;DATABASE=/path/x.db\", \"DSN=name\"),\n"
                            "created when missing, in one transaction"},
     {"table", "NAME", "the table of --odbc (default: the area's tag with '.' made '_')"}}};

}  // namespace

int RunExport(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.empty())
        throw TUsageError("expected AREA");
    if (args.Has("odbc"))
        return RunExportToDatabase(inv, args);
    const std::string* file = args.Value("file");
    if (!file || file->empty())
        throw TUsageError("--file F is required");
    auto core = LoadCore(inv);
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0]);
    const std::vector<uint32_t> numbers =
        MessageNumbers(area, std::vector<std::string>(args.positional.begin() + 1, args.positional.end()), true);
    NoteShippedStandIns(*core, inv);
    const TComposeEnv env = ComposeEnvOf(core->settings, core->strings);
    std::string text;
    for (uint32_t n : numbers) {
        auto msg = area.OpenMessage(n);
        if (!msg)
            continue;  // as in the program: a message that cannot be read is left out
        text += ExportFileText(*msg, env);
    }
    errno = 0;
    if (!platform::WriteFileAtomically(inv.UserPath(*file), text))
        throw TFailure(*file + ": cannot write the export file" + SystemReason());
    return kExitOk;
}

}  // namespace cli
