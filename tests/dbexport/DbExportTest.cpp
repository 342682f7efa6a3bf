// The database export against real databases: SQLite through its ODBC driver and a PostgreSQL
// server started for the test. Every value must arrive as the user will query it (UTF-8 text,
// CR LF line ends, quotes and semicolons intact), an existing table is asked about, and a
// database that fails in the middle leaves an error and what earlier exports committed.

#include "dbexport/DbExport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "Databases.h"
#include "charset/CodePages.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "msgbase/MsgBase.h"
#include "support/TempDir.h"

namespace {

using dbexport::ExportToTable;
using dbexport::TDbExportHooks;
using dbexport::TDbExportResult;
using dbexport::TOdbcConnection;
using testsupport::TestDatabase;
using Status = TDbExportResult::Status;

const TKludgeDefaults kDefaults{"Lorvanta 0.1", "0300", "CP866 2"};

struct TestMessage {
    std::string from, to, subject, body;  // CP866, lines ending in CR as stored
};

// "Привет" and "Всем" in CP866.
const std::string kPrivet = "\x8F\xE0\xA8\xA2\xA5\xE2";
const std::string kVsem = "\x82\xE1\xA5\xAC";

std::vector<TestMessage> AwkwardMessages()
{
    std::string big;
    while (big.size() < 70 * 1024)
        big += "A long line of a long message, number " + std::to_string(big.size()) + "\r";
    return {
        {"O'Brien", "All", "It's a test", "Don't panic.\r"},
        {"Sysop", "\"Quoted\" Name", "say \"hi\"", "He said \"yes\".\r"},
        {"Sysop", "All", "a'); DROP TABLE x; --", "one; two; three\r"},
        {kPrivet, kVsem, kPrivet + ", " + kVsem, kPrivet + "\r\r" + kVsem + "\r"},
        {"Sysop", "All", "big", big},
    };
}

// What the database must hold for a stored text: CR LF line ends (a CR after a CR dropped), UTF-8.
std::string Expected(const std::string& stored)
{
    std::string crlf;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\r') {
            if (i > 0 && stored[i - 1] == '\r')
                continue;
            crlf += "\r\n";
        } else {
            crlf += stored[i];
        }
    }
    return charset::ToUtf8(crlf, charset::kCp866);
}

std::string Hex(const std::string& s)
{
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

enum class Backend { Sqlite, Postgres };

class DbExport : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        uint16_t startup[5] = {2, 2, 0, 0, 0};
        MbStartup(startup);
        if (GetParam() == Backend::Sqlite) {
            m_db = testsupport::MakeSqliteDatabase();
        } else {
            m_pg = new testsupport::PostgresServer;
            m_db.reset(m_pg);
        }
        m_area = std::make_unique<TJamEchoArea>("SU.TEST", m_dir.File("area"), uint16_t(kMbOpenJam | kMbOpenEcho),
                                                kMbModeOpenOrCreate, 2 | (5020u << 16), 1, "", "",
                                                TEchoArea::kEchomail);
        ASSERT_NE(m_area->Base(), nullptr);
    }

    void Save(const std::vector<TestMessage>& messages)
    {
        for (const TestMessage& m : messages) {
            auto msg = m_area->NewMessage("x", m_area->Address(), {m_area->Address()});
            CopyField(msg->header.fromName, sizeof msg->header.fromName, m.from);
            CopyField(msg->header.toName, sizeof msg->header.toName, m.to);
            CopyField(msg->header.subject, sizeof msg->header.subject, m.subject);
            msg->body = m.body;
            ASSERT_TRUE(msg->Save(m_area.get(), true, kDefaults));
        }
    }

    std::vector<uint32_t> All() const
    {
        std::vector<uint32_t> n;
        for (uint32_t i = 1; i <= m_area->MessageCount(); ++i)
            n.push_back(i);
        return n;
    }

    TDbExportResult Export(const std::string& table, TDbExportHooks hooks = {})
    {
        TOdbcConnection conn;
        EXPECT_TRUE(conn.Connect(m_db->ConnectionString())) << conn.LastError();
        return ExportToTable(conn, *m_area, All(), table, hooks);
    }

    size_t RowCount(const std::string& quotedTable)
    {
        return std::stoul(m_db->Query("SELECT count(*) FROM " + quotedTable).at(0));
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<TestDatabase> m_db;
    testsupport::PostgresServer* m_pg = nullptr;
    std::unique_ptr<TEchoArea> m_area;
};

TEST_P(DbExport, AwkwardValuesArriveAsStoredTextInUtf8WithCrLf)
{
    const auto messages = AwkwardMessages();
    Save(messages);
    std::vector<int> progress;
    TDbExportHooks hooks;
    hooks.progress = [&](int p) { progress.push_back(p); };
    const TDbExportResult r = Export("SU_TEST", hooks);
    ASSERT_EQ(r.status, Status::Done) << r.error;
    EXPECT_EQ(r.rowsCommitted, messages.size());
    EXPECT_EQ(progress, (std::vector<int>{0, 20, 40, 60, 80}));

    std::vector<std::string> expected;
    for (const TestMessage& m : messages)
        expected.push_back(Hex(Expected(m.from)) + "|" + Hex(Expected(m.to)) + "|" + Hex(Expected(m.subject)) + "|" +
                           Hex(Expected(m.body)));
    std::vector<std::string> got = m_db->Query("SELECT " + m_db->HexOf("\"FROM\"") + ", " + m_db->HexOf("\"TO\"") +
                                               ", " + m_db->HexOf("\"SUBJ\"") + ", " + m_db->HexOf("\"MESSAGE\"") +
                                               " FROM \"SU_TEST\"");
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "row " << i;
    // The table is not a blob store: users query the Cyrillic as text.
    EXPECT_EQ(m_db->Query("SELECT count(*) FROM \"SU_TEST\" WHERE \"SUBJ\" LIKE '%Всем'").at(0), "1");
}

TEST_P(DbExport, ExistingTableIsAskedAboutWithTheDriversText)
{
    Save({{"A", "B", "one", "x\r"}, {"A", "B", "two", "y\r"}});
    ASSERT_EQ(Export("SU_TEST").status, Status::Done);

    std::string askedTable, askedError;
    TDbExportHooks no;
    no.addToExisting = [&](const std::string& t, const std::string& e) {
        askedTable = t;
        askedError = e;
        return false;
    };
    const TDbExportResult skipped = Export("SU_TEST", no);
    EXPECT_EQ(skipped.status, Status::TableSkipped);
    EXPECT_EQ(askedTable, "SU_TEST");
    EXPECT_NE(askedError.find("SU_TEST"), std::string::npos) << askedError;
    EXPECT_LE(askedError.size(), 511u);
    EXPECT_EQ(RowCount("\"SU_TEST\""), 2u);

    TDbExportHooks yes;
    yes.addToExisting = [](const std::string&, const std::string&) { return true; };
    const TDbExportResult added = Export("SU_TEST", yes);
    EXPECT_EQ(added.status, Status::Done) << added.error;
    EXPECT_EQ(RowCount("\"SU_TEST\""), 4u);
}

TEST_P(DbExport, TableNameWithQuoteAndDotsIsOneQuotedIdentifier)
{
    Save({{"A", "B", "one", "x\r"}});
    const std::string table = dbexport::ExportTableName("X\"Y.Z; DROP TABLE t");
    EXPECT_EQ(table, "X\"Y_Z; DROP TABLE t");
    const TDbExportResult r = Export(table);
    ASSERT_EQ(r.status, Status::Done) << r.error;
    EXPECT_EQ(RowCount("\"X\"\"Y_Z; DROP TABLE t\""), 1u);
}

TEST_P(DbExport, StopCommitsTheRowsBeforeIt)
{
    Save({{"A", "B", "1", "x\r"}, {"A", "B", "2", "x\r"}, {"A", "B", "3", "x\r"}, {"A", "B", "4", "x\r"}});
    int polled = 0;
    TDbExportHooks hooks;
    hooks.stopRequested = [&] { return ++polled > 2; };
    const TDbExportResult r = Export("SU_TEST", hooks);
    EXPECT_EQ(r.status, Status::Stopped);
    EXPECT_EQ(r.rowsCommitted, 2u);
    EXPECT_EQ(RowCount("\"SU_TEST\""), 2u);
}

// The database stops answering in the middle of an export: the server is killed, or (SQLite has
// no server) another program holds a lock past the driver's patience, so the commit cannot happen.
TEST_P(DbExport, DatabaseFailingMidExportReportsTheDriversTextAndKeepsEarlierRows)
{
    Save({{"A", "B", "1", "x\r"}, {"A", "B", "2", "x\r"}});
    ASSERT_EQ(Export("SU_TEST").status, Status::Done);
    Save({{"A", "B", "3", "x\r"}, {"A", "B", "4", "x\r"}, {"A", "B", "5", "x\r"}, {"A", "B", "6", "x\r"}});

    sqlite3* reader = nullptr;
    TDbExportHooks hooks;
    hooks.addToExisting = [](const std::string&, const std::string&) { return true; };
    hooks.progress = [&](int p) {
        if (p < 50)
            return;
        if (m_pg) {
            if (!reader) {
                m_pg->Kill();
                reader = reinterpret_cast<sqlite3*>(1);  // once
            }
        } else if (!reader) {
            const std::string cs = m_db->ConnectionString();
            const size_t a = cs.find("DATABASE=") + 9;
            const std::string path = cs.substr(a, cs.find(';', a) - a);
            ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM \"SU_TEST\";", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
    };
    const TDbExportResult r = Export("SU_TEST", hooks);
    EXPECT_EQ(r.status, Status::Failed) << r.error;
    EXPECT_EQ(r.rowsCommitted, 0u);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.error.front(), '[') << "the driver's diagnostic record: " << r.error;
    if (m_pg) {
        m_pg->Start();
    } else if (reader) {
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
    }
    EXPECT_EQ(RowCount("\"SU_TEST\""), 6u - 4u);
}

INSTANTIATE_TEST_SUITE_P(Databases, DbExport, testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const testing::TestParamInfo<Backend>& i) {
                             return i.param == Backend::Sqlite ? std::string("SQLite") : std::string("PostgreSQL");
                         });

TEST(OdbcConnection, FailedConnectionCarriesTheDriverManagersText)
{
    TOdbcConnection conn;
    EXPECT_FALSE(conn.Connect("DRIVER=No Such Driver;DATABASE=x"));
    EXPECT_FALSE(conn.IsOpen());
    EXPECT_NE(conn.LastError().find("No Such Driver"), std::string::npos) << conn.LastError();
    EXPECT_EQ(conn.LastError().front(), '[') << conn.LastError();
    EXPECT_FALSE(conn.Execute("SELECT 1"));
}

TEST(OdbcConnection, PasswordsAreMaskedInConnectionStrings)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"DSN=x;UID=me;PWD=secret;", "DSN=x;UID=me;PWD=***;"},
        {"DRIVER={PostgreSQL Unicode};pwd={a;b}", "DRIVER={PostgreSQL Unicode};pwd=***"},
        {"Password=abc;Server=h", "Password=***;Server=h"},
        {"DRIVER=SQLite3;DATABASE=/tmp/a.db", "DRIVER=SQLite3;DATABASE=/tmp/a.db"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbexport::MaskConnectionPassword(c.in), c.out) << c.in;
}

}  // namespace
