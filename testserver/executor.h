// Runs parsed T-SQL against the databases of the server and writes the reply
// tokens of every statement. One Executor serves one connection; the
// Catalog, shared by all connections, serialises statements with one mutex.
#pragma once

#include "ast.h"
#include "storage.h"
#include "tokens.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fondrest::tsql {

class Catalog {
public:
    Database* find(std::string_view name);
    Database& add(const std::string& name, const std::string& path);
    Database& first() { return *m_dbs.front(); }

    std::mutex mutex;
    std::vector<std::string> lockedTables;
    std::map<std::string, std::shared_ptr<Stmt>> procCache; // by db, id and text

private:
    std::vector<std::unique_ptr<Database>> m_dbs;
};

struct SessionSettings {
    std::string database;
    bool ansiNulls = true;
    bool quotedIdentifier = true;
    std::int64_t lockTimeoutMs = -1;
};

// Thrown when the client cancels (attention) or goes away during a wait.
struct Cancelled {};

class Executor {
public:
    // waitLock waits up to ms milliseconds (-1: without end) and returns false
    // when the wait was cut short by an attention or a closed connection.
    using WaitFn = std::function<bool(std::int64_t ms)>;

    Executor(Catalog& catalog, SessionSettings& session, tds::TokenWriter& out, WaitFn waitLock,
             std::string serverName);

    // Runs one batch and writes its tokens, but not the final DONE. Returns
    // true when some statement failed. Throws Cancelled.
    bool runBatch(std::string_view text);
    // sp_executesql called as a remote procedure with named values.
    bool runExecuteSql(std::string_view text, const std::vector<std::pair<std::string, Value>>& params);

    struct Frame;
    struct Scope;
    struct AggRows;

private:
    void runStatements(const std::vector<StmtP>& stmts, Frame& frame);
    void runStatement(const Stmt& s, Frame& frame);
    void reportError(const SqlError& e, Frame& frame, int line);
    void done(Frame& frame, std::uint16_t status, std::uint16_t cmd, std::uint64_t rows);

    void execSelect(const Stmt& s, Frame& frame);
    void execInsert(const Stmt& s, Frame& frame);
    void execUpdate(const Stmt& s, Frame& frame);
    void execDelete(const Stmt& s, Frame& frame);
    void execSetOption(const Stmt& s, Frame& frame);
    void execCreateTable(const Stmt& s);
    void execCreateProc(const Stmt& s, Frame& frame);
    void execProc(const Stmt& s, Frame& frame);
    void execDynamic(const std::string& text, const std::vector<std::pair<std::string, Value>>& params, Frame& frame);
    void execUse(const std::string& name);

    Database& db();
    const TableDef& openTable(const std::string& name);
    void checkLock(const std::string& name);

    struct Result {
        std::vector<tds::ResultColumn> columns;
        std::vector<std::vector<Value>> rows;
    };
    Result query(const Select& q, Frame& frame, const Scope* outer);
    Value eval(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg = nullptr);
    Value evalFunc(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value evalAggregate(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value columnValue(const Expr& e, const Scope* scope);
    Value objectId(const Value& name, const Value& type);
    bool truth(const Value& v) const { return v.kind == Kind::Bool ? v.i != 0 : (!v.isNull() && v.i != 0); }
    Value defaultValue(const ColumnDef& c, Frame& frame);

    void validateProc(const Stmt& proc);
    void validateStatement(const Stmt& s, std::vector<const TableDef*>& chain, bool& unknown);
    void validateExpr(const Expr* e, std::vector<const TableDef*>& chain, bool unknown, const std::vector<std::string>& aliases);

    std::shared_ptr<Stmt> compiledProc(const ProcDef& p);

    Catalog& m_catalog;
    SessionSettings& m_session;
    tds::TokenWriter& m_out;
    WaitFn m_waitLock;
    std::string m_serverName;
    std::unique_lock<std::mutex>* m_lock = nullptr;
    bool m_failed = false;
    std::int64_t m_rowcount = 0;
    int m_lastError = 0;
    int m_depth = 0;
    std::vector<std::string> m_knownVariables; // while a procedure is checked
};

} // namespace fondrest::tsql
