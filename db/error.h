#pragma once

#include <stdexcept>
#include <string>

namespace fondrest::db {

// Every failure of the database layer: connecting, opening, executing, a
// missing field. what() is UTF-8 and carries the server's own message when
// the server refused something; text() gives the same as UTF-16 for the
// window. The connection's password never appears in it.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& utf8Message, long nativeError = 0, std::string sqlState = {})
        : std::runtime_error(utf8Message)
        , m_nativeError(nativeError)
        , m_sqlState(std::move(sqlState))
    {
    }

    // The server's error number (18456 for a refused login, 208 for a
    // missing object...), or the driver's own number, 0 when there is none.
    long nativeError() const { return m_nativeError; }
    // The five-character ODBC state ("42S02", "08001"...), empty when the
    // error did not come from the driver.
    const std::string& sqlState() const { return m_sqlState; }
    std::u16string text() const;

private:
    long m_nativeError;
    std::string m_sqlState;
};

} // namespace fondrest::db
