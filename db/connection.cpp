#include "connection.h"

#include "codepage.h"
#include "connection_string.h"
#include "error.h"
#include "odbc_support.h"
#include "query.h"
#include "server_name.h"

#include <algorithm>

namespace fondrest::db {

namespace {

std::vector<std::u16string> installedDrivers(SQLHENV env)
{
    std::vector<std::u16string> names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[256];
        SQLWCHAR attributes[1024];
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        const SQLRETURN rc = SQLDriversW(env, direction, name, 256, &nameLength, attributes, 1024, &attributesLength);
        if (!SQL_SUCCEEDED(rc))
            break;
        const auto length = std::clamp<SQLSMALLINT>(nameLength, 0, 255);
        names.emplace_back(reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

// Overwrites text that held the password before its memory is released.
void wipe(std::u16string& s)
{
    volatile char16_t* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = u'\0';
    s.clear();
}

std::u16string bracketQuoted(const std::u16string& name)
{
    std::u16string out = u"[";
    for (char16_t c : name) {
        out += c;
        if (c == u']')
            out += u']';
    }
    out += u']';
    return out;
}

} // namespace

Connection::Connection()
{
    // One connection for the program's life: never taken from or given back
    // to a pool, whatever the driver manager's configuration says.
    SQLSetEnvAttr(SQL_NULL_HENV, SQL_ATTR_CONNECTION_POOLING, reinterpret_cast<SQLPOINTER>(SQL_CP_OFF),
                  SQL_IS_UINTEGER);
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw Error("cannot initialise the ODBC driver manager");
    m_env = env;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

Connection::~Connection()
{
    close();
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    std::fill(m_password.begin(), m_password.end(), '\0');
}

void Connection::setServer(const std::string& server)
{
    if (server == m_server)
        return;
    close();
    m_server = server;
}

void Connection::setUserName(const std::string& userName)
{
    if (userName == m_userName)
        return;
    close();
    m_userName = userName;
}

void Connection::setPassword(const std::string& password)
{
    if (password == m_password)
        return;
    close();
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password = password;
}

void Connection::setDatabase(const std::string& database)
{
    if (database == m_database)
        return;
    if (connected()) {
        if (database.empty())
            throw Error("the database name of an open connection cannot be empty");
        const std::u16string name = fromAnsi(database);
        if (name.find(u'\0') != std::u16string::npos)
            throw Error("the database name holds a character that no database name can hold");
        odbc::runBatch(m_dbc, u"USE " + bracketQuoted(name), nullptr);
    }
    m_database = database;
}

std::optional<DriverKind> Connection::installedDriver()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return std::nullopt;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    const auto driver = chooseDriver(installedDrivers(env));
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return driver;
}

void Connection::connect()
{
    if (connected())
        return;

    const auto driver = chooseDriver(installedDrivers(m_env));
    if (!driver)
        throw Error("no SQL Server ODBC driver is installed (ODBC Driver 18 or 17 for SQL Server, or FreeTDS)");

    LoginValues login{fromAnsi(m_database), fromAnsi(m_userName), fromAnsi(m_password)};
    std::u16string connectionString;
    try {
        connectionString = buildConnectionString(*driver, parseServerName(fromAnsi(m_server)), login);
    } catch (...) {
        wipe(login.password);
        throw;
    }

    if (connectionString.size() > 32767) {
        wipe(login.password);
        wipe(connectionString);
        throw Error("cannot connect: the connection settings are too long");
    }

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &dbc))) {
        wipe(login.password);
        wipe(connectionString);
        odbc::raise(odbc::diagnostics(SQL_HANDLE_ENV, m_env), "cannot allocate a connection");
    }
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN{kLoginTimeoutSeconds}),
                      SQL_IS_UINTEGER);
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, odbc::wide(connectionString),
                                           static_cast<SQLSMALLINT>(connectionString.size()), nullptr, 0, nullptr,
                                           SQL_DRIVER_NOPROMPT);
    wipe(connectionString);
    if (!SQL_SUCCEEDED(rc)) {
        const auto records = odbc::diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        try {
            odbc::raise(records, "cannot connect to the server", login.password);
        } catch (...) {
            wipe(login.password);
            throw;
        }
    }
    wipe(login.password);

    m_dbc = dbc;
    try {
        odbc::runBatch(m_dbc, fromAnsi(kAfterLogin), nullptr);
    } catch (...) {
        close();
        throw;
    }
}

void Connection::closeQueries()
{
    for (Query* query : m_queries)
        query->close();
}

void Connection::close()
{
    if (!connected())
        return;
    closeQueries();
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
}

} // namespace fondrest::db
