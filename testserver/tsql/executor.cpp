#include "tsql/executor_parts.h"

#include "tsql/parser.h"
#include "tsql/stack_guard.h"

#include <algorithm>

namespace fondrest::tsql {

Executor::Executor(Catalog& catalog, SessionSettings& session, tds::TokenWriter& out, Client& client,
                   std::string serverName)
    : m_catalog(catalog), m_session(session), m_out(out), m_client(client), m_serverName(std::move(serverName))
{
}

// Runs body(frame) as the outermost scope of a request: an error that
// escapes every statement is reported here. Reading the batch needs no
// turn; binding its names and running it do.
template <typename Body>
bool Executor::runTop(Body body)
{
    std::unique_lock<StatementTurns> turn(m_catalog.turns, std::defer_lock);
    m_turn = &turn;
    struct Forget {
        Executor& ex;
        ~Forget() { ex.m_turn = nullptr; }
    } forget{*this};
    m_failed = false;
    m_firstError.reset();
    Frame top;
    try {
        body(top);
    } catch (const SqlError& e) { // the batch did not compile: nothing ran
        reportError(e, top, e.line ? e.line : 1);
    } catch (const ScopeAbort&) {
    } catch (const ReturnSignal&) {
    }
    return m_failed;
}

bool Executor::runBatch(std::string_view text)
{
    return runTop([&](Frame& top) {
        const auto stmts = parseBatch(text, m_session.quotedIdentifier);
        takeTurn();
        compile(stmts, top);
        runStatements(stmts, top);
    });
}

bool Executor::runExecuteSql(const Value& statement, const Value& definitions, NamedValues values,
                             const std::vector<bool>& output)
{
    return runTop([&](Frame&) {
        takeTurn();
        execRemoteExecuteSql(statement, definitions, std::move(values), output);
    });
}

bool Executor::runTransaction(const std::string& verb, const std::string& name)
{
    return runTop([&](Frame&) {
        takeTurn();
        execTransaction(verb, name);
    });
}

void Executor::reportError(const SqlError& e, Frame& frame, int line)
{
    m_failed = true;
    if (!m_firstError)
        m_firstError = e;
    m_lastError = e.number;
    m_out.message(true, e.number, e.state, e.cls, e.message, m_serverName, frame.procName, line);
    done(frame, tds::kDoneError, 0, 0);
}

// The one way out for every statement's DONE: with NOCOUNT on, no count
// goes with it, and within a procedure only the end of a result set or an
// error is told at all.
void Executor::done(Frame& frame, std::uint16_t status, std::uint16_t cmd, std::uint64_t rows)
{
    if (m_session.noCount) {
        if (frame.inProc && cmd != kCmdSelect && (status & tds::kDoneError) == 0)
            return;
        status = static_cast<std::uint16_t>(status & ~tds::kDoneCount);
        rows = 0;
    }
    m_out.done(frame.inProc ? tds::kDoneInProc : tds::kDone, static_cast<std::uint16_t>(status | tds::kDoneMore), cmd,
               rows);
}

// With XACT_ABORT on, an error ends the transaction: all of it is undone.
void Executor::abortTransaction()
{
    SessionTransaction& tran = m_session.transaction;
    if (tran.count() == 0)
        return;
    const std::uint64_t descriptor = tran.descriptor();
    tran.abandon();
    m_out.envTransaction(tds::kEnvRollbackTransaction, descriptor);
}

void Executor::runStatements(const std::vector<StmtP>& stmts, Frame& frame)
{
    for (const auto& s : stmts)
        runOne(*s, frame);
}

// One statement, the scope of its errors, wherever it stands (in a block,
// IF or WHILE as at the top of the batch): an error is reported and the
// next statement runs, unless it ends the scope or the batch, or XACT_ABORT
// is on, when it ends the batch and undoes the transaction. @@ERROR then
// holds its number, and 0 after a statement that succeeded; a block, a
// call and the body of IF and WHILE leave it to their last statement, and a
// DECLARE without a value, which runs nothing, leaves it as it was.
void Executor::runOne(const Stmt& s, Frame& frame)
{
    try {
        takeTurn();
        m_types.clear();
        bindAtRunTime(s, frame);
        runStatement(s, frame);
        using K = Stmt::Kind;
        const bool assigns =
            std::any_of(s.assigns.begin(), s.assigns.end(), [](const auto& a) { return a.second != nullptr; });
        const bool leavesError = s.kind == K::Block || s.kind == K::If || s.kind == K::While ||
                                 s.kind == K::ExecProc || s.kind == K::ExecSql || (s.kind == K::Declare && !assigns);
        if (!leavesError)
            m_lastError = 0;
        // @@ROWCOUNT: these reset it, an assignment counts one row.
        if (s.kind == K::Use || s.kind == K::SetOption || s.kind == K::Print ||
            (s.kind == K::Transaction && (s.option == "begin" || s.option == "commit")))
            m_rowcount = 0;
        else if (s.kind == K::SetVar)
            m_rowcount = 1;
    } catch (const SqlError& e) {
        m_rowcount = 0;
        reportError(e, frame, e.line ? e.line : s.line);
        if (m_session.xactAbort) {
            abortTransaction();
            throw ScopeAbort{true};
        }
        if (e.abortsBatch || e.abortsScope)
            throw ScopeAbort{e.abortsBatch};
    }
}

void Executor::runStatement(const Stmt& s, Frame& frame)
{
    using K = Stmt::Kind;
    switch (s.kind) {
    case K::Select: return execSelect(s, frame);
    case K::Insert: return execInsert(s, frame);
    case K::Update: return execUpdate(s, frame);
    case K::Delete: return execDelete(s, frame);
    case K::SetOption: return execSetOption(s);
    case K::SetVar: return execSetVar(s, frame);
    case K::Declare: return execDeclare(s, frame);
    case K::Use: return execUse(s.name);
    case K::CreateTable: return execCreateTable(s, frame);
    case K::DropTable: return execDropTable(s);
    case K::CreateProc: return execCreateProc(s);
    case K::DropProc: return execDropProc(s);
    case K::Print: return execPrint(s, frame);
    case K::If: return execIf(s, frame);
    case K::While: return execWhile(s, frame);
    case K::Block: return execBlock(s, frame);
    case K::ExecSql: return execExecSql(s, frame);
    case K::ExecProc: return execProc(s, frame);
    case K::Transaction:
        return execTransaction(s.option, s.expr ? toText(eval(*s.expr, frame, nullptr)) : s.name);
    case K::Return: {
        ReturnSignal r;
        if (s.expr) {
            const Value v = eval(*s.expr, frame, nullptr);
            r.status = v.isNull() ? 0 : static_cast<int>(coerce(v, SqlType{SqlType::Int}, Conversion::Assign).n);
        }
        throw r;
    }
    case K::Nop: return;
    }
}

// A safe point before each statement: the connections waiting for a turn
// go first (while none is held, the client is asked whether it still wants
// the request, as asking may wait for the rest of a message), and a request
// the client has cancelled or left ends here.
void Executor::takeTurn()
{
    checkStack();
    if (m_turn->owns_lock())
        m_turn->unlock();
    if (m_client.cancelled())
        throw Cancelled{};
    m_turn->lock();
}

Database& Executor::db()
{
    Database* d = m_catalog.find(m_session.database);
    if (!d)
        throw SqlError{911, 16, 1, "Database '" + m_session.database + "' does not exist."};
    return *d;
}

bool isTemporaryName(std::string_view name) { return !name.empty() && name[0] == '#'; }

// The session's database of temporary tables; made at the first one.
Database* Executor::temporaryDb(bool create)
{
    if (!m_session.temporary && create)
        m_session.temporary = std::make_unique<Database>("tempdb", "");
    return m_session.temporary.get();
}

// Where a table of that name lives: #t with the session, the rest in the
// current database.
Database& Executor::dbOf(std::string_view table)
{
    return isTemporaryName(table) ? *temporaryDb(true) : db();
}

// The table without waiting for it; null when there is none.
const TableDef* Executor::findTable(std::string_view name)
{
    if (!isTemporaryName(name))
        return db().table(name);
    const Database* temp = temporaryDb(false);
    return temp ? temp->table(name) : nullptr;
}

// Waits while the other connections' statements run; Cancelled when the
// client cancels or goes away meanwhile.
void Executor::waitUnlocked(std::int64_t ms)
{
    m_turn->unlock();
    const bool ok = m_client.wait(ms);
    m_turn->lock();
    if (!ok)
        throw Cancelled{};
}

// A locked table: the statement waits the session's lock timeout and then fails.
void Executor::checkLock(const std::string& name)
{
    for (const auto& locked : m_catalog.lockedTables) {
        if (!equalsNoCase(locked, name))
            continue;
        const std::int64_t wait = m_session.lockTimeoutMs;
        waitUnlocked(wait < 0 ? -1 : wait);
        throw lockTimeout();
    }
}

// Another session's open transaction has changed the database: writers
// wait for it to end, and so do readers of the tables it changed, as if it
// held their locks.
bool Executor::blockedByTransaction(Database& d, const TableDef* t, Access access) const
{
    const void* owner = d.transactionOwner();
    if (!owner || owner == &m_session.transaction)
        return false;
    return access == Access::Write || (t && d.changedInTransaction(t->id));
}

// One slice of a wait for another session's transaction to end, within the
// session's lock timeout counted from since; 1222 once that has passed.
void Executor::waitForRelease(std::chrono::steady_clock::time_point since)
{
    using namespace std::chrono;
    std::int64_t slice = kLockPollMs;
    if (m_session.lockTimeoutMs >= 0) {
        const std::int64_t left = m_session.lockTimeoutMs - duration_cast<milliseconds>(steady_clock::now() - since).count();
        if (left <= 0)
            throw lockTimeout();
        slice = std::min(slice, left);
    }
    waitUnlocked(slice);
}

const TableDef& Executor::openTable(const std::string& name, Access access)
{
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        // Looked up anew after a wait: a rollback may have dropped or replaced it.
        const TableDef* t = findTable(name);
        if (!t)
            throw invalidObject(name);
        if (!blockedByTransaction(dbOf(name), t, access)) {
            checkLock(name);
            return *t;
        }
        waitForRelease(since);
    }
}

// A database ready for a change: once no other session's transaction
// holds it, and in this session's transaction if one is open.
Database& Executor::writableDb(Database& d)
{
    const auto since = std::chrono::steady_clock::now();
    while (blockedByTransaction(d, nullptr, Access::Write))
        waitForRelease(since);
    m_session.transaction.enlist(d);
    return d;
}

} // namespace fondrest::tsql
