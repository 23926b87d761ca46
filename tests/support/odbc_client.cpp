#include "odbc_client.h"

#include "codepage.h"

#ifdef _WIN32
// Windows' ODBC headers take their basic types from <windows.h>.
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <string_view>

namespace fondrest::testing {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use 2-byte wide characters");

std::string utf8Of(const SQLWCHAR* p, std::size_t n)
{
    return fondrest::toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(p), n));
}

std::vector<OdbcMessage> diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::vector<OdbcMessage> out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048];
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text, 2048, &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        out.push_back({utf8Of(state, 5), static_cast<int>(native), utf8Of(text, static_cast<std::size_t>(std::min<SQLSMALLINT>(len, 2047)))});
    }
    return out;
}

std::string typeName(SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits)
{
    switch (type) {
    case SQL_INTEGER: return "int";
    case SQL_BIGINT: return "bigint";
    case SQL_DECIMAL:
    case SQL_NUMERIC: return "decimal(" + std::to_string(size) + "," + std::to_string(digits) + ")";
    case SQL_WVARCHAR: return "nvarchar";
    case SQL_VARCHAR: return "varchar";
    default: return "other";
    }
}

void sort(std::vector<OdbcMessage> msgs, OdbcBatchResult& r)
{
    for (auto& m : msgs)
        (m.sqlState.rfind("01", 0) == 0 ? r.infos : r.errors).push_back(std::move(m));
}

} // namespace

bool OdbcBatchResult::hasError(int native) const
{
    for (const auto& e : errors)
        if (e.native == native)
            return true;
    return false;
}

bool OdbcBatchResult::hasInfo(const std::string& text) const
{
    for (const auto& m : infos)
        if (m.text.find(text) != std::string::npos)
            return true;
    return false;
}

OdbcClient::OdbcClient()
{
    SQLHENV env = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    m_env = env;
}

OdbcClient::~OdbcClient()
{
    disconnect();
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

bool OdbcClient::connect(const OdbcConnectOptions& o)
{
    disconnect();
    m_connectMessages.clear();
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &dbc);
    m_dbc = dbc;
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(o.loginTimeoutSeconds)), 0);
    // Values stand in braces, a closing brace doubled, so that ';' or '}' in
    // a password cannot add keywords of its own.
    auto braced = [](const std::string& v) {
        std::string out = "{";
        for (char ch : v)
            out += ch == '}' ? std::string("}}") : std::string(1, ch);
        return out + "}";
    };
    const std::string conn = "DRIVER={FreeTDS};SERVER=" + o.host + ";PORT=" + std::to_string(o.port) +
                             ";DATABASE=" + braced(o.database) + ";UID=" + braced(o.user) + ";PWD=" +
                             braced(o.password) + ";TDS_Version=7.4;ClientCharset=UTF-8" +
                             (o.encryption.empty() ? std::string() : ";Encryption=" + o.encryption);
    const std::u16string w = fromUtf8(conn);
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(w.c_str())),
                                           static_cast<SQLSMALLINT>(w.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    m_connectMessages = diagnostics(SQL_HANDLE_DBC, dbc);
    m_connected = SQL_SUCCEEDED(rc);
    if (!m_connected) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        m_dbc = nullptr;
    }
    return m_connected;
}

bool OdbcClient::hasConnectError(int native) const
{
    for (const auto& m : m_connectMessages)
        if (m.native == native)
            return true;
    return false;
}

void OdbcClient::disconnect()
{
    if (!m_dbc)
        return;
    if (m_connected)
        SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
    m_connected = false;
}

bool OdbcClient::setAutocommit(bool on)
{
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    return connected() &&
           SQL_SUCCEEDED(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0));
}

bool OdbcClient::endTransaction(bool commit)
{
    return connected() && SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK));
}

OdbcBatchResult OdbcClient::execute(const std::string& sql) { return execute(sql, {}); }

OdbcBatchResult OdbcClient::execute(const std::string& sql, const std::vector<OdbcParameter>& parameters)
{
    OdbcBatchResult result;
    if (!connected()) {
        result.errors.push_back({"08003", 0, "not connected"});
        return result;
    }
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    if (m_queryTimeout > 0)
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_queryTimeout)), 0);
    // The values as wide text, kept alive until the statement has run.
    std::vector<std::u16string> texts(parameters.size());
    std::vector<SQLLEN> indicators(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const OdbcParameter& p = parameters[i];
        texts[i] = fromUtf8(p.value.value_or(""));
        indicators[i] = p.value ? static_cast<SQLLEN>(texts[i].size() * sizeof(char16_t)) : SQL_NULL_DATA;
        const SQLSMALLINT sqlType = p.type == OdbcParameter::Int ? SQL_INTEGER
                                    : p.type == OdbcParameter::Decimal ? SQL_DECIMAL
                                                                       : SQL_WVARCHAR;
        const SQLULEN size = p.type == OdbcParameter::Decimal ? static_cast<SQLULEN>(p.precision)
                                                              : std::max<SQLULEN>(1, texts[i].size());
        SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType, size,
                         static_cast<SQLSMALLINT>(p.scale), texts[i].data(),
                         static_cast<SQLLEN>(texts[i].size() * sizeof(char16_t)), &indicators[i]);
    }
    const std::u16string w = fromUtf8(sql);
    SQLRETURN rc = SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(w.c_str())), static_cast<SQLINTEGER>(w.size()));
    int errorsInARow = 0;
    for (int guard = 0; rc != SQL_NO_DATA && guard < 10000; ++guard) {
        const auto before = result.errors.size();
        sort(diagnostics(SQL_HANDLE_STMT, stmt), result);
        if (rc == SQL_INVALID_HANDLE)
            break;
        if (rc == SQL_ERROR) {
            const bool gone = !result.errors.empty() && result.errors.back().sqlState.rfind("08", 0) == 0;
            if (gone || result.errors.size() == before || ++errorsInARow > 100)
                break;
        } else {
            errorsInARow = 0;
            SQLSMALLINT cols = 0;
            SQLNumResultCols(stmt, &cols);
            if (cols > 0) {
                OdbcResultSet set;
                for (SQLSMALLINT c = 1; c <= cols; ++c) {
                    SQLWCHAR name[256];
                    SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
                    SQLULEN size = 0;
                    SQLDescribeColW(stmt, c, name, 256, &len, &type, &size, &digits, &nullable);
                    set.columns.push_back(utf8Of(name, static_cast<std::size_t>(std::min<SQLSMALLINT>(len, 255))));
                    set.columnTypes.push_back(typeName(type, size, digits));
                }
                for (;;) {
                    const SQLRETURN f = SQLFetch(stmt);
                    if (f == SQL_NO_DATA)
                        break;
                    if (!SQL_SUCCEEDED(f)) {
                        sort(diagnostics(SQL_HANDLE_STMT, stmt), result);
                        break;
                    }
                    std::vector<std::optional<std::string>> row;
                    for (SQLSMALLINT c = 1; c <= cols; ++c) {
                        std::u16string value;
                        SQLLEN ind = 0;
                        bool isNull = false;
                        for (;;) {
                            SQLWCHAR buf[1024];
                            const SQLRETURN g = SQLGetData(stmt, c, SQL_C_WCHAR, buf, sizeof buf, &ind);
                            if (g == SQL_NO_DATA)
                                break;
                            if (!SQL_SUCCEEDED(g)) {
                                sort(diagnostics(SQL_HANDLE_STMT, stmt), result);
                                break;
                            }
                            if (ind == SQL_NULL_DATA) {
                                isNull = true;
                                break;
                            }
                            const std::size_t avail = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf))
                                                          ? sizeof buf / sizeof(SQLWCHAR) - 1
                                                          : static_cast<std::size_t>(ind) / sizeof(SQLWCHAR);
                            value.append(reinterpret_cast<const char16_t*>(buf), avail);
                            if (g == SQL_SUCCESS)
                                break;
                        }
                        if (isNull)
                            row.emplace_back(std::nullopt);
                        else
                            row.emplace_back(fondrest::toUtf8(value));
                    }
                    set.rows.push_back(std::move(row));
                }
                result.resultSets.push_back(std::move(set));
            } else {
                SQLLEN count = -1;
                SQLRowCount(stmt, &count);
                if (count >= 0)
                    result.rowCounts.push_back(static_cast<long>(count));
            }
        }
        rc = SQLMoreResults(stmt);
    }
    if (rc == SQL_NO_DATA)
        sort(diagnostics(SQL_HANDLE_STMT, stmt), result);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return result;
}

} // namespace fondrest::testing
