// export --odbc: messages as rows of a database table, through the same export as the program's.

#include "cli/Commands.h"
#include "dbexport/DbExport.h"
#include "model/EchoArea.h"

namespace cli {

int RunExportToDatabase(TInvocation& inv, const TArgs& args)
{
    if (args.positional.empty())
        throw TUsageError("expected AREA");
    if (args.Has("file"))
        throw TUsageError("give either --file or --odbc");
    const std::string& connection = *args.Value("odbc");
    if (connection.empty())
        throw TUsageError("--odbc needs a connection string");
    auto core = LoadCore(inv);
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0]);
    const std::vector<uint32_t> numbers =
        MessageNumbers(area, std::vector<std::string>(args.positional.begin() + 1, args.positional.end()), true);
    const std::string* tableArg = args.Value("table");
    const std::string table = tableArg && !tableArg->empty() ? *tableArg : dbexport::ExportTableName(area.Tag());

    dbexport::TOdbcConnection conn;
    // The driver's text never repeats the password, but the string the user typed may: mask it.
    if (!conn.Connect(connection))
        throw TFailure(dbexport::MaskConnectionPassword(connection) + ": " + conn.LastError());
    dbexport::TDbExportHooks hooks;
    hooks.addToExisting = [&](const std::string& t, const std::string& error) {
        // No one to ask in a shell: the rows go into the table that is there, and the user is told.
        inv.err << "table " << t << " not created, adding to it: " << error << '\n';
        return true;
    };
    const dbexport::TDbExportResult r = dbexport::ExportToTable(conn, area, numbers, table, hooks);
    if (r.status == dbexport::TDbExportResult::Status::Failed)
        throw TFailure("table " + table + ": " + r.error + " (no row of this export was written)");
    inv.out << r.rowsCommitted << " rows into " << table << '\n';
    return kExitOk;
}

}  // namespace cli
