#include "sql_handler.h"

#include "tds/framing.h"
#include "tds/tokens.h"
#include "tsql/executor.h"

#include <algorithm>

namespace fondrest::testserver {

namespace {

constexpr const char* kProgramName = "Fondrest TDS test server";

tsql::Value toValue(const tds::RpcValue& v)
{
    switch (v.kind) {
    case tds::RpcValue::Kind::Integer:
        return tsql::Value::integer(v.number, v.number == static_cast<std::int32_t>(v.number) ? tsql::SqlType::Int
                                                                                             : tsql::SqlType::BigInt);
    case tds::RpcValue::Kind::Decimal:
        return tsql::Value::decimal(v.number, std::max(tsql::digitsOf(v.number), v.scale), v.scale);
    case tds::RpcValue::Kind::Text:
        return tsql::Value::str(v.text, v.national ? tsql::SqlType::NVarChar : tsql::SqlType::VarChar);
    case tds::RpcValue::Kind::Null: break;
    }
    return tsql::Value::null();
}

std::string procedureShown(const tds::RpcRequest& request)
{
    if (!request.procName.empty())
        return request.procName;
    return request.procId == tds::kProcIdExecuteSql ? "#10" : "#0";
}

bool isExecuteSql(const tds::RpcRequest& request)
{
    if (request.procName.empty())
        return request.procId == tds::kProcIdExecuteSql;
    return tsql::equalsNoCase(request.procName, "sp_executesql");
}

Reply loginFailure(int number, int cls, const std::string& text)
{
    return Reply::sendAndClose(errorAnswer(number, cls, text));
}

} // namespace

std::vector<std::uint8_t> errorAnswer(int number, int cls, const std::string& text, const std::string& proc,
                                      std::uint8_t doneToken)
{
    tds::TokenWriter out;
    out.message(true, number, 1, cls, text, kServerName, proc, 1);
    out.done(doneToken, tds::kDoneError, 0, 0);
    return out.take();
}

Reply refuseLogin(const std::string& userName)
{
    return loginFailure(18456, 14, "Login failed for user '" + userName + "'.");
}

std::string unsupportedPart(const tds::RpcRequest& request)
{
    if (!request.unsupported.empty())
        return request.unsupported;
    if (!isExecuteSql(request))
        return "remote procedure calls other than sp_executesql";
    if (request.params.empty())
        return "sp_executesql without a statement";
    return {};
}

SqlHandler::~SqlHandler()
{
    const std::lock_guard<tsql::StatementTurns> turn(m_catalog.turns);
    m_session.transaction.abandon();
}

Reply SqlHandler::preLogin(const tds::PreLogin& request, Connection&)
{
    const tds::EncryptionAgreement agreed = tds::negotiateEncryption(m_encryption, tds::encryptionOption(request));
    const tds::PreLogin answer{{
        {tds::kPreLoginVersion, {16, 0, 0x03, 0xE8, 0, 0}}, // 16.0.1000, sub-build 0
        {tds::kPreLoginEncryption, {agreed.answer}},
        {tds::kPreLoginInstance, {0x00}}, // the default instance
        {tds::kPreLoginThreadId, {}},
        {tds::kPreLoginMars, {0x00}},
    }};
    Reply reply = agreed.refuse ? Reply::sendAndClose(tds::encodePreLogin(answer))
                                : Reply::send(tds::encodePreLogin(answer));
    reply.encryption = agreed.scope;
    return reply;
}

bool SqlHandler::accepts(const tds::Login7& login) const
{
    return std::any_of(m_logins.begin(), m_logins.end(), [&](const auto& account) {
        return tsql::equalsNoCase(account.first, login.userName) && account.second == login.password;
    });
}

Reply SqlHandler::login(const tds::Login7& request, Connection&)
{
    if (!accepts(request))
        return refuseLogin(request.userName);
    const std::string name = request.database.empty() ? m_catalog.first().name() : request.database;
    const tsql::Database* db = m_catalog.find(name);
    if (!db)
        return loginFailure(4060, 11, "Cannot open database \"" + name + "\" requested by the login. The login failed.");
    m_session.database = db->name();
    m_loginDatabase = m_session.database;
    const std::size_t packetSize = std::clamp<std::size_t>(request.packetSize, tds::kMinPacketSize, tds::kMaxPacketSize);
    tds::TokenWriter out;
    out.envChange(tds::kEnvDatabase, db->name(), "master");
    out.message(false, 5701, 2, 0, "Changed database context to '" + db->name() + "'.", kServerName, {}, 1);
    out.envCollation();
    out.envChange(tds::kEnvLanguage, "us_english", "");
    out.message(false, 5703, 1, 0, "Changed language setting to us_english.", kServerName, {}, 1);
    out.loginAck(kProgramName);
    out.envChange(tds::kEnvPacketSize, std::to_string(packetSize), std::to_string(tds::kInitialPacketSize));
    out.done(tds::kDone, tds::kDoneFinal, 0, 0);
    return Reply::loggedIn(out.take(), packetSize);
}

// Runs a request on an executor of the session and ends the reply with the
// final DONE; a lock wait cut short by an attention cancels it.
template <typename Run>
Reply SqlHandler::execute(Connection& connection, Run run)
{
    tds::TokenWriter out;
    tsql::Executor executor(m_catalog, m_session, out, connection, kServerName);
    bool failed = false;
    try {
        failed = run(executor);
    } catch (const tsql::Cancelled&) {
        return Reply::cancelled(connection);
    }
    out.done(tds::kDone, failed ? tds::kDoneError : tds::kDoneFinal, 0, 0);
    return Reply::send(out.take());
}

Reply SqlHandler::sqlBatch(const tds::SqlBatch& request, Connection& connection)
{
    return execute(connection, [&](tsql::Executor& executor) { return executor.runBatch(request.text); });
}

Reply SqlHandler::rpc(const tds::RpcRequest& request, Connection& connection)
{
    if (const std::string what = unsupportedPart(request); !what.empty())
        return Reply::send(errorAnswer(8009, 16, "The test server does not support " + what + ".",
                                       procedureShown(request), tds::kDoneProc));
    // sp_executesql: the statement, the parameter definitions, the values.
    const auto& params = request.params;
    const tsql::Value definitions = params.size() > 1 ? toValue(params[1].value) : tsql::Value::null();
    tsql::NamedValues values;
    std::vector<bool> output;
    for (std::size_t i = 2; i < params.size(); ++i) {
        values.emplace_back(params[i].name, toValue(params[i].value));
        output.push_back((params[i].status & tds::kRpcByRef) != 0);
    }
    return execute(connection, [&](tsql::Executor& executor) {
        return executor.runExecuteSql(toValue(params[0].value), definitions, std::move(values), output);
    });
}

// Begin, commit, rollback and savepoints as their T-SQL statements; a
// commit or rollback may begin the next transaction at once. Of the
// isolation levels only READ COMMITTED, which the locking here keeps, is
// taken (or none named); distributed transactions are refused.
Reply SqlHandler::transaction(const tds::TransactionRequest& request, Connection& connection)
{
    constexpr std::uint8_t kUnchanged = 0, kReadCommitted = 2;
    for (const std::uint8_t level : {request.isolationLevel, request.newIsolationLevel})
        if (level != kUnchanged && level != kReadCommitted)
            return Reply::send(errorAnswer(40517, 16, "Keyword or statement option 'TRANSACTION ISOLATION LEVEL " +
                                                          std::to_string(level) +
                                                          "' is not supported in this version of SQL Server."));
    const char* verb = nullptr;
    switch (request.type) {
    case tds::kTmBegin: verb = "begin"; break;
    case tds::kTmCommit: verb = "commit"; break;
    case tds::kTmRollback: verb = "rollback"; break;
    case tds::kTmSave: verb = "save"; break;
    default:
        return Reply::send(errorAnswer(8009, 16, "The test server does not support distributed transactions "
                                                 "(transaction manager request " + std::to_string(request.type) + ")."));
    }
    return execute(connection, [&](tsql::Executor& executor) {
        const bool failed = executor.runTransaction(verb, request.name);
        if (failed || !request.beginAfter)
            return failed;
        return executor.runTransaction("begin", request.newName);
    });
}

Reply SqlHandler::attention(Connection&) { return Reply::attentionAcknowledged(); }

Reply SqlHandler::ignored(Connection&)
{
    tds::TokenWriter out;
    out.done(tds::kDone, tds::kDoneFinal, 0, 0);
    return Reply::send(out.take());
}

// Back to the state right after the login: its database, the settings
// every session starts with, no temporary tables, and no transaction
// unless the client keeps it. The client learns of a changed database as after USE, and of a
// transaction rolled back as after ROLLBACK.
std::vector<std::uint8_t> SqlHandler::resetSession(bool keepTransaction)
{
    tds::TokenWriter out;
    out.envChange(tds::kEnvResetConnection, "", "");
    const tsql::SessionSettings fresh;
    const std::string database = m_session.database;
    m_session.database = m_loginDatabase;
    m_session.ansiNulls = fresh.ansiNulls;
    m_session.quotedIdentifier = fresh.quotedIdentifier;
    m_session.noCount = fresh.noCount;
    m_session.xactAbort = fresh.xactAbort;
    m_session.lockTimeoutMs = fresh.lockTimeoutMs;
    if (m_session.database != database)
        out.envChange(tds::kEnvDatabase, m_session.database, database);
    if (!keepTransaction && m_session.transaction.count() > 0) {
        const std::uint64_t descriptor = m_session.transaction.descriptor();
        const std::lock_guard<tsql::StatementTurns> turn(m_catalog.turns);
        m_session.transaction.abandon();
        out.envTransaction(tds::kEnvRollbackTransaction, descriptor);
    }
    // The temporary tables go; within a transaction kept open, each is dropped in it.
    if (m_session.temporary && m_session.transaction.count() == 0)
        m_session.temporary.reset();
    else if (m_session.temporary)
        for (const auto& name : m_session.temporary->tableNames()) {
            try {
                m_session.temporary->dropTable(name);
            } catch (const tsql::SqlError&) { // the storage fails: the table goes with the session
            }
        }
    return out.take();
}

Reply SqlHandler::unexpected(Connection&) { return Reply::closeConnection(); }

} // namespace fondrest::testserver
