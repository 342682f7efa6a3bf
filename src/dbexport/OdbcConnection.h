// A small wrapper over the ODBC driver manager (unixODBC): one environment and one connection,
// statements executed directly or prepared with bound text parameters, manual transactions, and
// the driver's own diagnostic text of every failure. The database export runs on it; nothing here
// knows about messages.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbexport {

/// A data source the driver manager knows (user and system data sources of odbc.ini).
struct TOdbcDataSource {
    std::string name;
    std::string description;  ///< usually the driver's name
};

/// The data sources of the driver manager, user ones first; empty when it knows none.
std::vector<TOdbcDataSource> OdbcDataSources();
/// The names of the installed drivers (odbcinst.ini).
std::vector<std::string> OdbcDrivers();

/// `connection` with the value of every PWD= (and PASSWORD=) attribute replaced by "***", for
/// any text that shows or keeps a connection string.
std::string MaskConnectionPassword(std::string_view connection);

/// One open connection. Every call that fails leaves the diagnostic text of the driver (all its
/// records, "[SQLSTATE] message" each) in LastError() and returns false; calls on a closed
/// connection fail with a text of their own.
class TOdbcConnection {
public:
    TOdbcConnection();
    ~TOdbcConnection();
    TOdbcConnection(const TOdbcConnection&) = delete;
    TOdbcConnection& operator=(const TOdbcConnection&) = delete;

    /// Connects with a full connection string ("DRIVER=...;DATABASE=..." or "DSN=..."); the
    /// driver manager is never asked to prompt. A connection already open is closed first.
    bool Connect(std::string_view connection);
    /// Rolls back an open transaction and disconnects; harmless when closed.
    void Disconnect();
    bool IsOpen() const;

    /// The character the driver quotes identifiers with; '"' when it names none, '\0' when it
    /// has no quoting at all (a blank reply).
    char IdentifierQuote();
    /// The driver's name for an SQL type (SQL_VARCHAR …) from its type information, with
    /// "(length)" when the type takes a length; "" when the driver has no such type.
    std::string TypeName(int sqlType, unsigned length);

    /// Executes one statement without parameters.
    bool Execute(std::string_view statement);

    /// Turns autocommit off; the statements up to Commit or Rollback form one transaction.
    bool BeginTransaction();
    bool Commit();
    bool Rollback();
    bool InTransaction() const { return m_inTransaction; }

    /// Prepares `statement` with `parameters` markers, each bound as a text in UTF-8 (the
    /// driver receives it as wide characters, so the database stores the same characters
    /// whatever its own encoding). `longText[i]` marks a parameter for a long-text column.
    bool Prepare(std::string_view statement, const std::vector<bool>& longText);
    /// Executes the prepared statement with these values (UTF-8), one per marker.
    bool ExecutePrepared(const std::vector<std::string>& values);

    const std::string& LastError() const { return m_lastError; }

private:
    struct THandles;
    bool Fail(int handleType, void* handle, std::string_view what);
    bool Closed();

    std::unique_ptr<THandles> m_h;
    bool m_inTransaction = false;
    std::string m_lastError;
};

}  // namespace dbexport
