// The export of messages into a database table over ODBC: one table per area, named after its
// tag, with the columns FROM, TO, SUBJ and MESSAGE. The program's export command and the
// command-line tool both run it; the caller supplies the connection, the messages, and how to
// ask the user, report progress and notice a cancel.
//
// How a run goes:
//   (1) CREATE TABLE with the four columns, their types taken from the driver's type
//       information. The table and the column names are quoted identifiers with the driver's
//       quote character. The statement commits on its own.
//   (2) If it fails (the table usually exists), the caller is asked whether to add the rows to
//       the existing table, with the driver's text; on No nothing more is written.
//   (3) All rows go in one transaction through one prepared statement with bound parameters; no
//       value is ever pasted into SQL text.
//   (4) At the end, and when the user stops the export, the rows inserted so far are committed.
//       When an insert or the commit fails (the server went away, say), the transaction is
//       rolled back: the table holds what earlier exports committed, never half of this one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbexport/OdbcConnection.h"

class TEchoArea;

namespace dbexport {

/// The export table of an area: its tag with every '.' replaced by '_'.
std::string ExportTableName(std::string_view areaTag);

/// What a run reports back.
struct TDbExportResult {
    enum class Status {
        Done,          ///< every message that could be read was committed
        Stopped,       ///< the user stopped; the rows before the stop are committed
        TableSkipped,  ///< the table could not be created and the user chose not to add to it
        Failed,        ///< an error; nothing of this run is in the table (see `error`)
    };
    Status status = Status::Done;
    size_t rowsCommitted = 0;  ///< rows of this run now in the table
    std::string error;         ///< the driver's diagnostic text for Failed
};

struct TDbExportHooks {
    /// The table could not be created: add the rows to it anyway? `error` is the driver's text
    /// (cut to 511 characters). Empty: yes.
    std::function<bool(const std::string& table, const std::string& error)> addToExisting;
    /// Called before each message with 100·k/s for the k-th of s messages (k from 0).
    std::function<void(int percent)> progress;
    /// Polled before each message; true ends the run after the rows so far.
    std::function<bool()> stopRequested;
};

/// The CREATE TABLE statement for `table` on this connection (quote character and types from
/// the driver). Empty with `conn.LastError()` set when the driver offers no text type.
std::string CreateTableStatement(TOdbcConnection& conn, std::string_view table);

/// Exports messages `numbers` (1-based) of `area` into `table` over the open connection `conn`.
/// Messages that cannot be read are skipped. The connection stays open.
TDbExportResult ExportToTable(TOdbcConnection& conn, TEchoArea& area, const std::vector<uint32_t>& numbers,
                              const std::string& table, const TDbExportHooks& hooks);

}  // namespace dbexport
