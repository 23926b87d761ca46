#pragma once

// Internal helpers of the database layer over the ODBC API.

#ifdef _WIN32
// Windows' ODBC headers take their basic types from <windows.h>.
#include <windows.h>
#endif
#include "odbc_handle.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fondrest::db::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use 2-byte wide characters");

inline SQLWCHAR* wide(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }
inline SQLWCHAR* wide(char16_t* s) { return reinterpret_cast<SQLWCHAR*>(s); }

struct DiagRecord {
    std::string sqlState;
    long nativeError = 0;
    std::u16string message; // without the "[vendor][driver]" prefixes
};

// A record the driver adds of its own when a message of the server holds a
// character the client's code page cannot carry: the message arrives with a
// question mark in its place. It tells of the text, not of the batch.
bool isConversionNotice(const DiagRecord& record);

// Why a call on the handle failed: its first record that tells of an error
// (neither an informational message, SQLSTATE class 01, nor a conversion
// notice), else its first record; nothing when it has none. Reads no record
// past the one it returns.
std::optional<DiagRecord> failureRecord(SQLSMALLINT handleType, SQLHANDLE handle);

// Every record of the handle's diagnostics, in the driver's order. For a
// failed connect, which has a few; a batch may have any number, and there
// failureRecord reads only as far as it must.
std::vector<DiagRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// Throws db::Error with the failure record, or with `fallback` when there is
// none. When `secret` is not empty and the message holds it, the message is
// withheld.
[[noreturn]] void raise(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& fallback,
                        std::u16string_view secret = {});

} // namespace fondrest::db::odbc

#include <optional>

namespace fondrest::db::odbc {

// What a batch gave back: the columns and the first row of its first result
// set.
struct FirstRow {
    bool sawResult = false;
    bool hasRow = false;
    std::vector<std::u16string> columns;
    std::vector<std::optional<std::u16string>> row;
};

// Sends the text as one batch on the connection and reads every result of
// it; throws db::Error when any statement of the batch failed. While it runs,
// `running` (when given) holds its statement for a cancel from another
// thread.
void runBatch(const Handle& connection, std::u16string text, FirstRow* capture, RunningStatement* running = nullptr);

} // namespace fondrest::db::odbc
