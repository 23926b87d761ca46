#pragma once

// What the press of "Выполнить" needs of the database: the connection and
// the version query. The database layer implements both; tests put fakes in
// their place.

#include "secret.h"

#include <string>
#include <string_view>

namespace fondrest {

enum class ConnectOutcome {
    Connected,
    // The server refused the login itself (a wrong password, an unknown
    // login), as against a server that cannot be reached or a database that
    // cannot be opened.
    LoginRefused,
    Failed,
};

// The program's one connection (UniConnection1). Values are narrow text in
// Windows-1251, as the settings file gives them.
class ServerConnection {
public:
    virtual ~ServerConnection() = default;

    // A server name, user name or password that differs from the current one
    // closes an open connection first; an equal one changes nothing.
    virtual void setServer(const std::string& server) = 0;
    virtual void setUserName(const std::string& userName) = 0;
    virtual void setPassword(const SecretString& password) = 0;
    // Switches an open connection to the database, a round trip to the
    // server; throws when it cannot (an empty name, a database it cannot
    // open), keeping the one it has. On a closed connection it only keeps
    // the name.
    virtual void setDatabase(const std::string& database) = 0;

    // True while the connection is open, broken or not.
    virtual bool connected() const = 0;
    // True when the connection is open but the driver has found it broken
    // (the server went away): nothing can be sent on it any more.
    virtual bool broken() const = 0;
    // Closes the connection; nothing when it is closed.
    virtual void close() = 0;

    // Opens the connection with the values as they stand; nothing when it is
    // already open. Never throws: the outcome says how it went, and a
    // failure leaves the connection closed.
    virtual ConnectOutcome tryConnect() = 0;
    // Cancels what tryConnect() sends on the new connection after the login,
    // or the switch of setDatabase() on an open connection, from another
    // thread while that runs: it then fails. The login itself ends within the
    // login timeout and is not cancelled.
    virtual void cancel() = 0;
};

// The query that reads the version record (sprRashWinVerQ).
class VersionQuery {
public:
    virtual ~VersionQuery() = default;
    // Executes the query and stands on the first row of its result; an open
    // query stays as it is. Throws when the server refuses it.
    virtual void open() = 0;
    // Cancels open() running on another thread: it then throws.
    virtual void cancel() = 0;
    // The named column of the current row as text, the name compared without
    // regard to case; the empty text for NULL or when there is no row.
    // Throws when the result has no such column.
    virtual std::u16string fieldAsText(std::u16string_view fieldName) const = 0;
    virtual void close() = 0;
};

} // namespace fondrest
