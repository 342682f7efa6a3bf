// Real databases for the export tests, made by the tests themselves: an SQLite file reached
// through the SQLite 3 ODBC driver, and a PostgreSQL cluster of its own (initdb, pg_ctl on a free
// port of 127.0.0.1) reached through the PostgreSQL ODBC driver, stopped and removed at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class TestDatabase {
public:
    virtual ~TestDatabase() = default;
    virtual std::string Name() const = 0;
    /// The ODBC connection string a user would type for it.
    virtual std::string ConnectionString() const = 0;
    /// Runs a query with the database's own client and returns its rows, one line each, columns
    /// separated by '|'. Fails the test when the client fails.
    virtual std::vector<std::string> Query(const std::string& sql) const = 0;
    /// SQL that gives a text column as the hexadecimal of its stored bytes.
    virtual std::string HexOf(const std::string& quotedColumn) const = 0;
};

/// An SQLite database file in a temporary folder.
std::unique_ptr<TestDatabase> MakeSqliteDatabase();

/// A PostgreSQL server of the test's own. Throws when it cannot be started.
class PostgresServer final : public TestDatabase {
public:
    PostgresServer();
    ~PostgresServer() override;
    std::string Name() const override { return "PostgreSQL"; }
    std::string ConnectionString() const override;
    std::vector<std::string> Query(const std::string& sql) const override;
    std::string HexOf(const std::string& quotedColumn) const override;
    /// Stops the server at once, as a crash would (no clean shutdown).
    void Kill();
    void Start();

private:
    std::string Run(const std::string& command) const;
    std::string m_bin;
    std::string m_dir;
    std::string m_asUser;  // "runuser -u postgres -- " when run as root
    int m_port = 0;
    bool m_running = false;
};

/// Runs a shell command; its standard output, and the exit status in `status`.
std::string RunCommand(const std::string& command, int* status);

}  // namespace testsupport
