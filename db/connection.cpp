#include "connection.h"

#include "codepage.h"
#include "connection_string.h"
#include "error.h"
#include "odbc_support.h"
#include "query.h"
#include "server_name.h"

#include <algorithm>
#include <chrono>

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
    m_env = odbc::Handle::environment();
    if (!m_env)
        throw Error("cannot initialise the ODBC driver manager");
}

Connection::~Connection()
{
    close();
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

void Connection::setPassword(const SecretString& password)
{
    if (password == m_password)
        return;
    close();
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
        odbc::runBatch(m_dbc, u"USE " + bracketQuoted(name), nullptr, &m_running);
    }
    m_database = database;
}

std::optional<DriverKind> Connection::installedDriver()
{
    const odbc::Handle env = odbc::Handle::environment();
    if (!env)
        return std::nullopt;
    return chooseDriver(installedDrivers(env.get()));
}

void Connection::connect()
{
    if (connected())
        return;

    const auto driver = chooseDriver(installedDrivers(m_env.get()));
    if (!driver) {
        std::u16string wanted;
        for (const DriverKind kind : driverPreference(thisPlatform()))
            wanted += (wanted.empty() ? u"\"" : u", \"") + driverName(kind) + u"\"";
        throw Error("no SQL Server ODBC driver is installed (none of " + toUtf8(wanted) + ")");
    }

    const SecretU16 password = fromAnsi(m_password.view());
    const ServerAddress server = parseServerName(fromAnsi(m_server));
    const LoginValues login{fromAnsi(m_database), fromAnsi(m_userName), password};

    // The whole session encrypted when the server can encrypt; a second
    // attempt only after a failure such as a server without encryption
    // gives. Both share the one login timeout.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(kLoginTimeoutSeconds);
    odbc::Handle dbc;
    for (const Encryption encryption : {Encryption::Required, Encryption::AsServerAllows}) {
        SecretU16 connectionString = buildConnectionString(*driver, server, login, encryption);
        if (connectionString.size() > 32767)
            throw Error("cannot connect: the connection settings are too long");
        const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now()).count();
        dbc = odbc::Handle::connection(m_env);
        SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max<decltype(left)>(left, 1))),
                          SQL_IS_UINTEGER);
        const SQLRETURN rc = SQLDriverConnectW(dbc.get(), nullptr, odbc::wide(connectionString.data()),
                                               static_cast<SQLSMALLINT>(connectionString.size()), nullptr, 0,
                                               nullptr, SQL_DRIVER_NOPROMPT);
        connectionString.clear();
        if (SQL_SUCCEEDED(rc))
            break;
        // Every record counts: a refused login must not be tried twice,
        // whichever record the driver puts first.
        if (encryption != Encryption::Required || !mayLackEncryption(odbc::diagnostics(SQL_HANDLE_DBC, dbc.get()))
            || Clock::now() >= deadline)
            odbc::raise(SQL_HANDLE_DBC, dbc.get(), "cannot connect to the server", password.view());
    }
    dbc.markConnected();

    m_dbc = std::move(dbc);
    try {
        odbc::runBatch(m_dbc, fromAnsi(kAfterLogin), nullptr, &m_running);
    } catch (...) {
        close();
        throw;
    }
}

ConnectOutcome Connection::tryConnect()
{
    try {
        connect();
        return ConnectOutcome::Connected;
    } catch (const Error& e) {
        return e.nativeError() == kLoginFailed ? ConnectOutcome::LoginRefused : ConnectOutcome::Failed;
    } catch (...) {
        return ConnectOutcome::Failed;
    }
}

void Connection::cancel()
{
    m_running.cancel();
}

bool Connection::broken() const
{
    if (!connected())
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc = SQLGetConnectAttr(m_dbc.get(), SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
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
    m_dbc.reset();
}

} // namespace fondrest::db
