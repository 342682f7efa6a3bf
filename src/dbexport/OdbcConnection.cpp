#include "dbexport/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>

namespace dbexport {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16 units");

namespace {

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// UTF-8 to the driver manager's wide characters (UTF-16 code units). A malformed byte becomes
// U+FFFD rather than cutting the text.
std::u16string Utf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 || (c >> 4) == 14 || (c >> 3) == 30) {
            len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            if (i + len <= s.size()) {
                cp = c & (0x3F >> (len - 1));
                for (size_t k = 1; k < len; ++k) {
                    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc >> 6) != 2) {
                        cp = 0xFFFD;
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
            } else {
                len = 1;
            }
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp > 0xFFFF ? 0xFFFD : cp);
        }
    }
    return out;
}

// Enumerates SQLDataSources or SQLDrivers; both walk the driver manager's lists from FIRST on.
template <typename Fn>
void ForEachEntry(bool drivers, Fn&& fn)
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[512] = {};
        SQLCHAR desc[1024] = {};
        SQLSMALLINT nameLen = 0, descLen = 0;
        const SQLRETURN rc = drivers
            ? SQLDrivers(env, direction, name, sizeof name, &nameLen, desc, sizeof desc, &descLen)
            : SQLDataSources(env, direction, name, sizeof name, &nameLen, desc, sizeof desc, &descLen);
        if (!SQL_SUCCEEDED(rc))
            break;
        fn(std::string(reinterpret_cast<char*>(name)), std::string(reinterpret_cast<char*>(desc)));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace

std::vector<TOdbcDataSource> OdbcDataSources()
{
    std::vector<TOdbcDataSource> out;
    ForEachEntry(false, [&](std::string name, std::string desc) {
        out.push_back({std::move(name), std::move(desc)});
    });
    return out;
}

std::vector<std::string> OdbcDrivers()
{
    std::vector<std::string> out;
    ForEachEntry(true, [&](std::string name, std::string) { out.push_back(std::move(name)); });
    return out;
}

std::string MaskConnectionPassword(std::string_view connection)
{
    // Attributes are KEY=VALUE separated by ';'; a value may be braced ({...}) and then hold ';'.
    std::string out;
    size_t i = 0;
    while (i < connection.size()) {
        const size_t eq = connection.find('=', i);
        const size_t semi = connection.find(';', i);
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            const size_t end = semi == std::string_view::npos ? connection.size() : semi + 1;
            out += connection.substr(i, end - i);
            i = end;
            continue;
        }
        const std::string_view key = Trimmed(connection.substr(i, eq - i));
        size_t end = eq + 1;
        while (end < connection.size() && std::isspace(static_cast<unsigned char>(connection[end])))
            ++end;
        if (end < connection.size() && connection[end] == '{') {
            const size_t close = connection.find('}', end);
            end = close == std::string_view::npos ? connection.size() : close + 1;
        }
        end = connection.find(';', end);
        if (end == std::string_view::npos)
            end = connection.size();
        out += connection.substr(i, eq + 1 - i);
        if (EqualsNoCase(key, "PWD") || EqualsNoCase(key, "PASSWORD"))
            out += "***";
        else
            out += connection.substr(eq + 1, end - eq - 1);
        if (end < connection.size())
            out += ';';
        i = end + 1;
    }
    return out;
}

struct TOdbcConnection::THandles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT prepared = SQL_NULL_HSTMT;
    bool connected = false;
    std::vector<bool> longText;
    std::vector<std::u16string> buffers;
    std::vector<SQLLEN> lengths;
};

TOdbcConnection::TOdbcConnection() : m_h(std::make_unique<THandles>())
{
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_h->env)))
        SQLSetEnvAttr(m_h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    else
        m_h->env = SQL_NULL_HENV;
}

TOdbcConnection::~TOdbcConnection()
{
    Disconnect();
    if (m_h->env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_h->env);
}

bool TOdbcConnection::Fail(int handleType, void* handle, std::string_view what)
{
    std::string text;
    for (SQLSMALLINT rec = 1; handle; ++rec) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(static_cast<SQLSMALLINT>(handleType), handle, rec, state, &native,
                                         message, sizeof message, &len)))
            break;
        if (!text.empty())
            text += '\n';
        text += '[';
        text += reinterpret_cast<char*>(state);
        text += "] ";
        text += Trimmed(reinterpret_cast<char*>(message));
    }
    m_lastError = text.empty() ? std::string(what) : text;
    return false;
}

bool TOdbcConnection::Closed()
{
    m_lastError = "no database connection";
    return false;
}

bool TOdbcConnection::Connect(std::string_view connection)
{
    Disconnect();
    if (m_h->env == SQL_NULL_HENV) {
        m_lastError = "the ODBC driver manager cannot be started";
        return false;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_h->env, &m_h->dbc))) {
        m_h->dbc = SQL_NULL_HDBC;
        return Fail(SQL_HANDLE_ENV, m_h->env, "cannot allocate a connection");
    }
    std::string conn(connection);
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnect(m_h->dbc, nullptr, reinterpret_cast<SQLCHAR*>(conn.data()),
                                          static_cast<SQLSMALLINT>(conn.size()), out, sizeof out, &outLen,
                                          SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        Fail(SQL_HANDLE_DBC, m_h->dbc, "cannot connect");
        SQLFreeHandle(SQL_HANDLE_DBC, m_h->dbc);
        m_h->dbc = SQL_NULL_HDBC;
        return false;
    }
    m_h->connected = true;
    m_inTransaction = false;
    return true;
}

void TOdbcConnection::Disconnect()
{
    if (m_h->prepared != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_h->prepared);
        m_h->prepared = SQL_NULL_HSTMT;
    }
    if (m_h->dbc != SQL_NULL_HDBC) {
        if (m_h->connected) {
            if (m_inTransaction)
                SQLEndTran(SQL_HANDLE_DBC, m_h->dbc, SQL_ROLLBACK);
            // A driver refuses to disconnect inside a transaction it still thinks open.
            if (!SQL_SUCCEEDED(SQLDisconnect(m_h->dbc))) {
                SQLEndTran(SQL_HANDLE_DBC, m_h->dbc, SQL_ROLLBACK);
                SQLDisconnect(m_h->dbc);
            }
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_h->dbc);
        m_h->dbc = SQL_NULL_HDBC;
    }
    m_h->connected = false;
    m_inTransaction = false;
}

bool TOdbcConnection::IsOpen() const { return m_h->connected; }

char TOdbcConnection::IdentifierQuote()
{
    if (!m_h->connected)
        return '"';
    SQLCHAR quote[8] = {};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(m_h->dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &len)))
        return '"';
    if (len <= 0 || quote[0] == '\0')
        return '"';
    return quote[0] == ' ' ? '\0' : static_cast<char>(quote[0]);
}

std::string TOdbcConnection::TypeName(int sqlType, unsigned length)
{
    if (!m_h->connected)
        return {};
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_h->dbc, &st)))
        return {};
    std::string name;
    if (SQL_SUCCEEDED(SQLGetTypeInfo(st, static_cast<SQLSMALLINT>(sqlType))) && SQL_SUCCEEDED(SQLFetch(st))) {
        SQLCHAR typeName[256] = {};
        SQLCHAR params[256] = {};
        SQLLEN ind = 0, paramsInd = 0;
        if (SQL_SUCCEEDED(SQLGetData(st, 1, SQL_C_CHAR, typeName, sizeof typeName, &ind)) && ind > 0) {
            name = reinterpret_cast<char*>(typeName);
            // CREATE_PARAMS (column 6) names the arguments the type takes, "length" or "max length".
            if (SQL_SUCCEEDED(SQLGetData(st, 6, SQL_C_CHAR, params, sizeof params, &paramsInd)) && paramsInd > 0 &&
                Trimmed(reinterpret_cast<char*>(params)).size() > 0 && length > 0 &&
                name.find('(') == std::string::npos)
                name += "(" + std::to_string(length) + ")";
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return name;
}

bool TOdbcConnection::Execute(std::string_view statement)
{
    if (!m_h->connected)
        return Closed();
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_h->dbc, &st)))
        return Fail(SQL_HANDLE_DBC, m_h->dbc, "cannot allocate a statement");
    std::string text(statement);
    const SQLRETURN rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    const bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    if (!ok)
        Fail(SQL_HANDLE_STMT, st, "the statement failed");
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ok;
}

bool TOdbcConnection::BeginTransaction()
{
    if (!m_h->connected)
        return Closed();
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(m_h->dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        return Fail(SQL_HANDLE_DBC, m_h->dbc, "cannot start a transaction");
    m_inTransaction = true;
    return true;
}

bool TOdbcConnection::Commit()
{
    if (!m_h->connected)
        return Closed();
    // A failed commit leaves the transaction open: the caller rolls it back.
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_h->dbc, SQL_COMMIT)))
        return Fail(SQL_HANDLE_DBC, m_h->dbc, "the commit failed");
    m_inTransaction = false;
    SQLSetConnectAttr(m_h->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return true;
}

bool TOdbcConnection::Rollback()
{
    if (!m_h->connected)
        return Closed();
    const bool ok = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_h->dbc, SQL_ROLLBACK));
    if (!ok)
        Fail(SQL_HANDLE_DBC, m_h->dbc, "the rollback failed");
    m_inTransaction = false;
    SQLSetConnectAttr(m_h->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return ok;
}

bool TOdbcConnection::Prepare(std::string_view statement, const std::vector<bool>& longText)
{
    if (!m_h->connected)
        return Closed();
    if (m_h->prepared != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_h->prepared);
        m_h->prepared = SQL_NULL_HSTMT;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_h->dbc, &m_h->prepared))) {
        m_h->prepared = SQL_NULL_HSTMT;
        return Fail(SQL_HANDLE_DBC, m_h->dbc, "cannot allocate a statement");
    }
    std::string text(statement);
    if (!SQL_SUCCEEDED(SQLPrepare(m_h->prepared, reinterpret_cast<SQLCHAR*>(text.data()),
                                  static_cast<SQLINTEGER>(text.size())))) {
        Fail(SQL_HANDLE_STMT, m_h->prepared, "the statement cannot be prepared");
        SQLFreeHandle(SQL_HANDLE_STMT, m_h->prepared);
        m_h->prepared = SQL_NULL_HSTMT;
        return false;
    }
    m_h->longText = longText;
    m_h->buffers.assign(longText.size(), {});
    m_h->lengths.assign(longText.size(), 0);
    return true;
}

bool TOdbcConnection::ExecutePrepared(const std::vector<std::string>& values)
{
    if (!m_h->connected)
        return Closed();
    if (m_h->prepared == SQL_NULL_HSTMT || values.size() != m_h->buffers.size()) {
        m_lastError = "no statement prepared for these values";
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        std::u16string& buf = m_h->buffers[i];
        buf = Utf16(values[i]);
        m_h->lengths[i] = static_cast<SQLLEN>(buf.size() * sizeof(SQLWCHAR));
        // The buffer moves with every value, so each execution binds it anew.
        const SQLULEN columnSize = buf.empty() ? 1 : buf.size();
        const SQLRETURN rc = SQLBindParameter(
            m_h->prepared, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
            m_h->longText[i] ? SQL_WLONGVARCHAR : SQL_WVARCHAR, columnSize, 0,
            buf.data(), m_h->lengths[i], &m_h->lengths[i]);
        if (!SQL_SUCCEEDED(rc))
            return Fail(SQL_HANDLE_STMT, m_h->prepared, "a value cannot be bound");
    }
    const SQLRETURN rc = SQLExecute(m_h->prepared);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        return Fail(SQL_HANDLE_STMT, m_h->prepared, "the statement failed");
    SQLFreeStmt(m_h->prepared, SQL_CLOSE);
    return true;
}

}  // namespace dbexport
