#include "odbc_client.h"

#include <sql.h>
#include <sqlext.h>

#include <string_view>

namespace fondrest::testing {

namespace {

std::u16string toUtf16(std::string_view s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = b;
        std::size_t len = 1;
        if (b >= 0xF0 && i + 3 < s.size() + 0) {
            len = 4;
            cp = b & 0x07;
        } else if (b >= 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xC0) {
            len = 2;
            cp = b & 0x1F;
        }
        if (i + len > s.size()) {
            cp = 0xFFFD;
            len = 1;
        } else {
            for (std::size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string toUtf8(const SQLWCHAR* p, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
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
        out.push_back({toUtf8(state, 5), static_cast<int>(native), toUtf8(text, static_cast<std::size_t>(std::min<SQLSMALLINT>(len, 2047)))});
    }
    return out;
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
                             braced(o.password) + ";TDS_Version=7.4;ClientCharset=UTF-8";
    const std::u16string w = toUtf16(conn);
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

OdbcBatchResult OdbcClient::execute(const std::string& sql)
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
    const std::u16string w = toUtf16(sql);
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
                    set.columns.push_back(toUtf8(name, static_cast<std::size_t>(std::min<SQLSMALLINT>(len, 255))));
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
                            row.emplace_back(toUtf8(reinterpret_cast<const SQLWCHAR*>(value.data()), value.size()));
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
