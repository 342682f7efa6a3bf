#include "Databases.h"

#include <arpa/inet.h>
#include <glob.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "support/TempDir.h"

namespace testsupport {

std::string RunCommand(const std::string& command, int* status)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        throw std::runtime_error("popen failed: " + command);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int rc = ::pclose(p);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

class SqliteDatabase final : public TestDatabase {
public:
    std::string Name() const override { return "SQLite"; }
    std::string ConnectionString() const override
    {
        // A short busy timeout: a test that holds a lock expects the export to give up quickly.
        return "DRIVER=SQLite3;DATABASE=" + m_dir.File("export.db") + ";Timeout=300";
    }
    std::vector<std::string> Query(const std::string& sql) const override
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_dir.File("export.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            throw std::runtime_error("cannot open the SQLite file");
        }
        std::vector<std::string> rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            const std::string err = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw std::runtime_error("sqlite: " + err);
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c)
                    row += '|';
                const unsigned char* t = sqlite3_column_text(st, c);
                row += t ? reinterpret_cast<const char*>(t) : "";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }
    std::string HexOf(const std::string& col) const override { return "hex(" + col + ")"; }

private:
    TempDir m_dir;
};

std::string FindPostgresBin()
{
    glob_t g{};
    std::string bin;
    if (::glob("/usr/lib/postgresql/*/bin/pg_ctl", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
        bin = std::filesystem::path(g.gl_pathv[g.gl_pathc - 1]).parent_path().string();
    ::globfree(&g);
    return bin;
}

int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (s >= 0)
            ::close(s);
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    const int port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

}  // namespace

std::unique_ptr<TestDatabase> MakeSqliteDatabase() { return std::make_unique<SqliteDatabase>(); }

PostgresServer::PostgresServer()
{
    m_bin = FindPostgresBin();
    if (m_bin.empty())
        throw std::runtime_error("PostgreSQL is not installed (scripts/install-deps installs it)");
    // The server's user must reach the folder: as root, /tmp rather than a TMPDIR that may lie in
    // root's home.
    const std::filesystem::path base = ::geteuid() == 0 ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "lorvanta-pg-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_dir = tmpl;
    if (::geteuid() == 0) {
        // initdb refuses to run as root: the cluster belongs to the package's own user.
        const passwd* pw = ::getpwnam("postgres");
        if (!pw || ::chown(m_dir.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("running as root needs the postgres user to own the cluster");
        m_asUser = "runuser -u postgres -- ";
    }
    int status = 0;
    const std::string out =
        RunCommand(m_asUser + m_bin + "/initdb -D " + m_dir + "/data -U postgres -A trust -E UTF8 --no-locale 2>&1", &status);
    if (status != 0)
        throw std::runtime_error("initdb failed: " + out);
    // Another test may take the free port between our look and the server's bind: try again.
    for (int attempt = 0;; ++attempt) {
        m_port = FreePort();
        try {
            Start();
            return;
        } catch (const std::runtime_error&) {
            if (attempt == 4)
                throw;
        }
    }
}

void PostgresServer::Start()
{
    int status = 0;
    const std::string out = RunCommand(m_asUser + m_bin + "/pg_ctl -D " + m_dir + "/data -l " + m_dir +
                                           "/server.log -w -t 60 -o \"-p " + std::to_string(m_port) + " -k " + m_dir +
                                           " -c listen_addresses=127.0.0.1 -c fsync=off\" start 2>&1",
                                       &status);
    if (status != 0)
        throw std::runtime_error("pg_ctl start failed: " + out);
    m_running = true;
}

void PostgresServer::Kill()
{
    RunCommand(m_asUser + m_bin + "/pg_ctl -D " + m_dir + "/data -w -m immediate stop 2>&1", nullptr);
    m_running = false;
}

PostgresServer::~PostgresServer()
{
    if (m_running)
        RunCommand(m_asUser + m_bin + "/pg_ctl -D " + m_dir + "/data -w -m fast stop 2>&1", nullptr);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::string PostgresServer::ConnectionString() const
{
    return "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(m_port) +
           ";DATABASE=postgres;UID=postgres;";
}

std::vector<std::string> PostgresServer::Query(const std::string& sql) const
{
    std::string quoted;
    for (char c : sql)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    int status = 0;
    const std::string out = RunCommand("psql -X -q -At -h 127.0.0.1 -p " + std::to_string(m_port) +
                                           " -U postgres -d postgres -c '" + quoted + "' 2>&1",
                                       &status);
    if (status != 0)
        throw std::runtime_error("psql failed: " + out);
    return Lines(out);
}

std::string PostgresServer::HexOf(const std::string& col) const
{
    return "upper(encode(convert_to(" + col + ", 'UTF8'), 'hex'))";
}

}  // namespace testsupport
