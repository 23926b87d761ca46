#include "odbc_support.h"

#include "codepage.h"
#include "error.h"

#include <climits>

namespace fondrest::db {

std::u16string Error::text() const { return fromUtf8(what()); }

namespace odbc {

namespace {

std::u16string withoutPrefixes(std::u16string message)
{
    std::size_t start = 0;
    while (start < message.size() && message[start] == u'[') {
        const auto close = message.find(u']', start);
        if (close == std::u16string::npos)
            break;
        start = close + 1;
    }
    return message.substr(start);
}

} // namespace

namespace {

// Record `number` of the handle's diagnostics; nothing past the last.
std::optional<DiagRecord> diagRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::u16string text(512, u'\0');
    SQLRETURN rc = SQLGetDiagRecW(handleType, handle, number, state, &native, wide(text),
                                  static_cast<SQLSMALLINT>(text.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
        text.assign(static_cast<std::size_t>(length) + 1, u'\0');
        rc = SQLGetDiagRecW(handleType, handle, number, state, &native, wide(text),
                            static_cast<SQLSMALLINT>(text.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc))
        return std::nullopt;
    text.resize(std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), text.size()));
    DiagRecord record;
    for (int k = 0; k < 5 && state[k]; ++k)
        record.sqlState += static_cast<char>(state[k] & 0x7F);
    record.nativeError = native;
    record.message = withoutPrefixes(std::move(text));
    return record;
}

bool isError(const DiagRecord& record)
{
    return record.sqlState.rfind("01", 0) != 0 && !isConversionNotice(record);
}

} // namespace

bool isConversionNotice(const DiagRecord& record)
{
    // FreeTDS numbers its character set conversion errors from 2400 to 2404
    // and files them under 42000; the server's own errors come with their
    // own numbers.
    return record.sqlState == "42000" && record.nativeError >= 2400 && record.nativeError <= 2404;
}

std::optional<DiagRecord> failureRecord(SQLSMALLINT handleType, SQLHANDLE handle)
{
    if (handle == SQL_NULL_HANDLE)
        return std::nullopt;
    std::optional<DiagRecord> first;
    for (SQLSMALLINT i = 1; i < SHRT_MAX; ++i) {
        std::optional<DiagRecord> record = diagRecord(handleType, handle, i);
        if (!record)
            break;
        if (isError(*record))
            return record;
        if (!first)
            first = std::move(record);
    }
    return first;
}

std::vector<DiagRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<DiagRecord> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    for (SQLSMALLINT i = 1; i < SHRT_MAX; ++i) {
        std::optional<DiagRecord> record = diagRecord(handleType, handle, i);
        if (!record)
            break;
        records.push_back(std::move(*record));
    }
    return records;
}

void raise(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& fallback, std::u16string_view secret)
{
    const std::optional<DiagRecord> chosen = failureRecord(handleType, handle);
    if (!chosen)
        throw Error(fallback);
    std::string message = toUtf8(chosen->message);
    if (!secret.empty() && chosen->message.find(secret) != std::u16string::npos)
        message = fallback + " (the driver's message is withheld because it repeats the password)";
    if (message.empty())
        message = fallback;
    throw Error(message, chosen->nativeError, chosen->sqlState);
}

void RunningStatement::cancel()
{
    // SQLCancel is the one call the driver takes from another thread while
    // the statement's own call is still running.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_statement)
        SQLCancel(m_statement);
}

RunningScope::RunningScope(RunningStatement* running, void* statement)
    : m_running(running)
{
    if (!m_running)
        return;
    const std::lock_guard<std::mutex> lock(m_running->m_mutex);
    m_running->m_statement = statement;
}

RunningScope::~RunningScope()
{
    if (!m_running)
        return;
    const std::lock_guard<std::mutex> lock(m_running->m_mutex);
    m_running->m_statement = nullptr;
}

Handle Handle::environment()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return {};
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return Handle(Kind::Environment, env);
}

Handle Handle::connection(const Handle& environment)
{
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment.get(), &dbc)))
        raise(SQL_HANDLE_ENV, environment.get(), "cannot allocate a connection");
    return Handle(Kind::Connection, dbc);
}

Handle Handle::statement(const Handle& connection)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.get(), &stmt)))
        raise(SQL_HANDLE_DBC, connection.get(), "cannot allocate a statement on the connection");
    return Handle(Kind::Statement, stmt);
}

void Handle::reset() noexcept
{
    if (!m_raw)
        return;
    switch (m_kind) {
    case Kind::Environment:
        SQLFreeHandle(SQL_HANDLE_ENV, m_raw);
        break;
    case Kind::Connection:
        if (m_connected)
            SQLDisconnect(m_raw);
        SQLFreeHandle(SQL_HANDLE_DBC, m_raw);
        break;
    case Kind::Statement:
        SQLFreeHandle(SQL_HANDLE_STMT, m_raw);
        break;
    }
    m_raw = nullptr;
    m_connected = false;
}

} // namespace odbc
} // namespace fondrest::db

namespace fondrest::db::odbc {

namespace {

// Throws for a failed call. A call that succeeded "with info" succeeded:
// the server reports every error of a batch, a later statement's included,
// by SQL_ERROR from the call that reaches it, and what comes with a success
// is its messages (PRINT), which are not read at all. Reading them would
// cost time that grows with the square of their number in the driver
// manager, which sorts them as it collects them.
void check(SQLRETURN rc, SQLHSTMT stmt, const char* what)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        raise(SQL_HANDLE_STMT, stmt, what);
}

std::optional<std::u16string> columnText(SQLHSTMT stmt, SQLUSMALLINT column)
{
    std::u16string value;
    SQLWCHAR buffer[1024];
    constexpr std::size_t capacity = sizeof buffer / sizeof buffer[0] - 1; // less the terminator
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, stmt, "cannot read a column of the result");
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        std::size_t got = capacity;
        if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) < capacity)
            got = static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        value.append(reinterpret_cast<const char16_t*>(buffer), got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return value;
}

void captureFirstRow(SQLHSTMT stmt, SQLSMALLINT columns, FirstRow& capture)
{
    capture.sawResult = true;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); ++i) {
        std::u16string name(256, u'\0');
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(stmt, i, wide(name), static_cast<SQLSMALLINT>(name.size()), &nameLength, &type,
                              &size, &digits, &nullable),
              stmt, "cannot describe the result");
        name.resize(std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0)),
                                          name.size() - 1));
        capture.columns.push_back(std::move(name));
    }
    const SQLRETURN rc = SQLFetch(stmt);
    check(rc, stmt, "cannot fetch the result");
    if (rc == SQL_NO_DATA)
        return;
    capture.hasRow = true;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); ++i)
        capture.row.push_back(columnText(stmt, i));
}

} // namespace

void runBatch(const Handle& connection, std::u16string text, FirstRow* capture, RunningStatement* running)
{
    const Handle stmt = Handle::statement(connection);
    const RunningScope scope(running, stmt.get());
    check(SQLExecDirectW(stmt.get(), wide(text), static_cast<SQLINTEGER>(text.size())), stmt.get(),
          "the server refused the batch");
    for (;;) {
        SQLSMALLINT columns = 0;
        check(SQLNumResultCols(stmt.get(), &columns), stmt.get(), "cannot read the result");
        if (columns > 0 && capture && !capture->sawResult)
            captureFirstRow(stmt.get(), columns, *capture);
        const SQLRETURN rc = SQLMoreResults(stmt.get());
        if (rc == SQL_NO_DATA)
            break;
        check(rc, stmt.get(), "the server refused the batch");
    }
}

} // namespace fondrest::db::odbc
