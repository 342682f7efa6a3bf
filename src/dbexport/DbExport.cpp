#include "dbexport/DbExport.h"

#include <sql.h>
#include <sqlext.h>

#include "charset/CodePages.h"
#include "model/EchoArea.h"

namespace dbexport {

namespace {

std::string Quoted(std::string_view name, char quote)
{
    std::string out(1, quote);
    for (char c : name) {
        out += c;
        if (c == quote)
            out += c;
    }
    out += quote;
    return out;
}

char QuoteOf(TOdbcConnection& conn)
{
    // A driver without identifier quoting still gets the standard quote: the names FROM and TO
    // are reserved words and cannot stand bare.
    const char q = conn.IdentifierQuote();
    return q == '\0' ? '"' : q;
}

// The first of the types the driver offers, by preference.
std::string FirstType(TOdbcConnection& conn, std::initializer_list<int> types, unsigned length)
{
    for (int t : types) {
        std::string name = conn.TypeName(t, length);
        if (!name.empty())
            return name;
    }
    return {};
}

}  // namespace

std::string ExportTableName(std::string_view areaTag)
{
    std::string name(areaTag);
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
}

std::string CreateTableStatement(TOdbcConnection& conn, std::string_view table)
{
    const char q = QuoteOf(conn);
    const auto shortText = [&](unsigned length) {
        return FirstType(conn, {SQL_VARCHAR, SQL_WVARCHAR, SQL_CHAR}, length);
    };
    const std::string memo = FirstType(conn, {SQL_LONGVARCHAR, SQL_WLONGVARCHAR}, 0);
    const std::string v36 = shortText(36), v72 = shortText(72);
    if (memo.empty() || v36.empty())
        return {};
    return "CREATE TABLE " + Quoted(table, q) + " (" + Quoted("FROM", q) + " " + v36 + ", " + Quoted("TO", q) + " " +
           v36 + ", " + Quoted("SUBJ", q) + " " + v72 + ", " + Quoted("MESSAGE", q) + " " + memo + ")";
}

TDbExportResult ExportToTable(TOdbcConnection& conn, TEchoArea& area, const std::vector<uint32_t>& numbers,
                              const std::string& table, const TDbExportHooks& hooks)
{
    TDbExportResult result;
    const auto fail = [&](std::string text) {
        if (conn.InTransaction())
            conn.Rollback();
        result.status = TDbExportResult::Status::Failed;
        result.rowsCommitted = 0;
        result.error = std::move(text);
        return result;
    };

    const std::string create = CreateTableStatement(conn, table);
    if (create.empty())
        return fail("the data source offers no text column type");
    if (!conn.Execute(create)) {
        const std::string error = conn.LastError().substr(0, 511);
        if (hooks.addToExisting && !hooks.addToExisting(table, error)) {
            result.status = TDbExportResult::Status::TableSkipped;
            return result;
        }
    }

    const char q = QuoteOf(conn);
    if (!conn.BeginTransaction())
        return fail(conn.LastError());
    bool prepared = false;
    size_t inserted = 0;
    const size_t s = numbers.size();
    for (size_t k = 0; k < s; ++k) {
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.status = TDbExportResult::Status::Stopped;
            break;
        }
        if (hooks.progress)
            hooks.progress(static_cast<int>(100 * k / s));
        const auto msg = area.OpenMessage(numbers[k]);
        if (!msg)
            continue;
        const TExportRow row = TEchoArea::ExportLine(*msg, table, q);
        if (!prepared) {
            if (!conn.Prepare(row.statement, {false, false, false, true}))
                return fail(conn.LastError());
            prepared = true;
        }
        std::vector<std::string> values;
        values.reserve(row.values.size());
        for (const std::string& v : row.values)
            values.push_back(charset::ToUtf8(v, charset::kCp1251));
        if (!conn.ExecutePrepared(values))
            return fail(conn.LastError());
        ++inserted;
    }
    if (!conn.Commit())
        return fail(conn.LastError());
    result.rowsCommitted = inserted;
    return result;
}

}  // namespace dbexport
