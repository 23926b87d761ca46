#pragma once

#include "connection_string.h"
#include "database.h"
#include "odbc_handle.h"
#include "secret.h"

#include <optional>
#include <string>
#include <vector>

namespace fondrest::db {

class Query;

// The program's one connection to SQL Server (the role of UniConnection1).
//
// Server, database, user name and password are narrow text in Windows-1251,
// exactly as the settings file gives them; they are converted for the
// driver when connecting. Connecting uses SQL Server authentication over the
// first installed of the platform's drivers (driverPreference): "ODBC Driver
// 18 for SQL Server", "ODBC Driver 17 for SQL Server", on Windows then "SQL
// Server Native Client 11.0" and "SQL Server", and last "FreeTDS". It waits
// at most 15 seconds for the login and then sends "SET LOCK_TIMEOUT 2000".
// The whole session is encrypted whenever the server can encrypt
// (encryption.h). It is one ODBC connection, never pooled, that stays open
// until close() or destruction; every query runs on it in turn.
//
// The connection must outlive the queries made on it.
class Connection : public ServerConnection {
public:
    Connection();
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& server() const { return m_server; }
    const std::string& database() const { return m_database; }
    const std::string& userName() const { return m_userName; }

    // A server name, user name or password that differs from the current one
    // closes an open connection (and its queries) first; connect() then opens
    // a new one with the new values. An equal value changes nothing.
    void setServer(const std::string& server) override;
    void setUserName(const std::string& userName) override;
    // The password is kept only to connect: it cannot be read back and is
    // never logged, shown or put into an error message.
    void setPassword(const SecretString& password) override;

    // While connected, a different name switches the open connection to that
    // database ("USE [name]") without closing it; an empty name is refused.
    // Both failures throw db::Error and keep the database as it was.
    void setDatabase(const std::string& database) override;

    bool connected() const override { return static_cast<bool>(m_dbc); }
    // Asks the driver, without a round trip to the server, whether it has
    // found the open connection broken.
    bool broken() const override;

    // Opens the connection with the values as they stand; does nothing when
    // already connected. Throws db::Error on any failure (no driver, the
    // server unreachable within the login timeout, the login refused, the
    // database missing), leaving the connection closed.
    void connect();

    // connect() with its outcome as a value: a login the server refused
    // (error 18456) is told apart from every other failure.
    ConnectOutcome tryConnect() override;
    // Cancels, from another thread, the lock timeout statement that
    // connect() sends after the login, or the switch of setDatabase() on an
    // open connection. Thread-safe.
    void cancel() override;

    // Closes the connection and every open query on it; nothing when closed.
    void close() override;

    // The driver connect() would use: the preferred one installed, if any.
    static std::optional<DriverKind> installedDriver();

    // The driver's login timeout in seconds.
    static constexpr int kLoginTimeoutSeconds = 15;
    // Sent on the new connection right after the login.
    static constexpr const char* kAfterLogin = "SET LOCK_TIMEOUT 2000";
    // The server's error number for a login it refuses.
    static constexpr long kLoginFailed = 18456;

private:
    friend class Query;

    void closeQueries();
    const odbc::Handle& dbcHandle() const { return m_dbc; }

    odbc::Handle m_env;
    odbc::Handle m_dbc;
    std::string m_server;
    std::string m_database;
    std::string m_userName;
    SecretString m_password;
    std::vector<Query*> m_queries;
    odbc::RunningStatement m_running;
};

} // namespace fondrest::db
