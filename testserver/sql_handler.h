// The handler that answers requests as the server: the pre-login answer
// (with the encryption that the server's configuration and the client
// agree on), logins against the configured accounts, and SQL batches and
// sp_executesql calls run by the T-SQL executor. One per connection: it
// holds the session's settings.
#pragma once

#include "handler.h"
#include "tds/tokens.h"
#include "tsql/catalog.h"

#include <string>
#include <utility>
#include <vector>

namespace fondrest::testserver {

// The server name in messages.
constexpr const char* kServerName = "FONDREST-TEST";

using Logins = std::vector<std::pair<std::string, std::string>>; // user, password

class SqlHandler : public RequestHandler {
public:
    SqlHandler(tsql::Catalog& catalog, const Logins& logins,
               tds::ServerEncryption encryption = tds::ServerEncryption::NotSupported)
        : m_catalog(catalog), m_logins(logins), m_encryption(encryption)
    {
    }
    // A transaction still open when the connection ends is rolled back.
    ~SqlHandler() override;
    SqlHandler(const SqlHandler&) = delete;
    SqlHandler& operator=(const SqlHandler&) = delete;

    Reply preLogin(const tds::PreLogin& request, Connection& connection) override;
    Reply login(const tds::Login7& request, Connection& connection) override;
    Reply sqlBatch(const tds::SqlBatch& request, Connection& connection) override;
    Reply rpc(const tds::RpcRequest& request, Connection& connection) override;
    Reply transaction(const tds::TransactionRequest& request, Connection& connection) override;
    Reply attention(Connection& connection) override;
    Reply ignored(Connection& connection) override;
    std::vector<std::uint8_t> resetSession(bool keepTransaction) override;
    Reply unexpected(Connection& connection) override;

private:
    bool accepts(const tds::Login7& login) const;
    template <typename Run>
    Reply execute(Connection& connection, Run run);

    tsql::Catalog& m_catalog;
    const Logins& m_logins;
    tds::ServerEncryption m_encryption;
    tsql::SessionSettings m_session;
    std::string m_loginDatabase; // where a reset takes the session back
};

// An answer that is one error of this server's: the ERROR token, then the
// DONE (or DONEPROC for a remote procedure call) with the error bit.
std::vector<std::uint8_t> errorAnswer(int number, int cls, const std::string& text, const std::string& proc = {},
                                      std::uint8_t doneToken = tds::kDone);

// The answer to a refused login (error 18456); the connection then closes.
Reply refuseLogin(const std::string& userName);

// What keeps this server from running a remote procedure call, for error
// 8009; empty when it runs it: sp_executesql, by name or by id, with its
// statement as the first parameter.
std::string unsupportedPart(const tds::RpcRequest& request);

} // namespace fondrest::testserver
