// Runs parsed T-SQL against the databases of the server and writes the reply
// tokens of every statement. One Executor serves one request of one
// session; the Catalog, shared by all connections, has their statements
// take turns. Between two statements the executor lets the connections
// waiting for a turn go first and asks its client whether the request is
// still wanted, so a long batch neither stalls the others nor outlives an
// attention.
//
// The work is spread by kind over several files: executor.cpp (batches,
// statement dispatch, the scope of errors, DONE tokens), binding.cpp
// (names bound before the statements run), statements.cpp (variables,
// settings, DDL, control of flow), dml.cpp (INSERT, UPDATE, DELETE,
// SELECT), query.cpp (the rows of a SELECT), expressions.cpp, types.cpp
// (the types of expressions), functions.cpp (built-in functions and
// aggregates) and procedures.cpp (CREATE PROCEDURE, EXEC with OUTPUT and
// the return status, sp_executesql).
#pragma once

#include "tds/tokens.h"
#include "tsql/ast.h"
#include "tsql/catalog.h"
#include "tsql/client.h"
#include "tsql/result.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fondrest::tsql {

// Thrown when the client cancels (attention) or goes away during a wait.
struct Cancelled {};

using NamedValues = std::vector<std::pair<std::string, Value>>;

class Executor {
public:
    Executor(Catalog& catalog, SessionSettings& session, tds::TokenWriter& out, Client& client,
             std::string serverName);

    // Runs one batch and writes its tokens, but not the final DONE. Returns
    // true when some statement failed. Throws Cancelled.
    bool runBatch(std::string_view text);
    // sp_executesql called as a remote procedure, with its statement, its
    // definitions and the values of the call's other parameters: those
    // without a name take the names the definitions ("@P1 int, @P2
    // varchar(20) OUTPUT") declare, in order. The values passed for output
    // (flagged in output) go back to the client as RETURNVALUE tokens.
    bool runExecuteSql(const Value& statement, const Value& definitions, NamedValues values,
                       const std::vector<bool>& output);
    // A request of the client's transaction manager: begin, commit, rollback
    // or save, as the T-SQL statement of that name does.
    bool runTransaction(const std::string& verb, const std::string& name);
    // The first error reported by the last run, if any.
    const SqlError* firstError() const { return m_firstError ? &*m_firstError : nullptr; }

    struct Frame;
    struct Scope;
    struct AggRows;
    struct Binding;
    struct NameContext;

private:
    // executor.cpp
    template <typename Body>
    bool runTop(Body body);
    void runStatements(const std::vector<StmtP>& stmts, Frame& frame);
    void runOne(const Stmt& s, Frame& frame);
    void runStatement(const Stmt& s, Frame& frame);
    void takeTurn();
    void reportError(const SqlError& e, Frame& frame, int line);
    void abortTransaction();
    void done(Frame& frame, std::uint16_t status, std::uint16_t cmd, std::uint64_t rows);
    Database& db();
    Database* temporaryDb(bool create);
    Database& dbOf(std::string_view table);
    const TableDef* findTable(std::string_view name);
    enum class Access { Read, Write };
    const TableDef& openTable(const std::string& name, Access access = Access::Read);
    Database& writableDb(Database& d);
    Database& writableDb() { return writableDb(db()); }
    bool blockedByTransaction(Database& d, const TableDef* t, Access access) const;
    void waitForRelease(std::chrono::steady_clock::time_point since);
    void waitUnlocked(std::int64_t ms);
    void checkLock(const std::string& name);

    // binding.cpp: names resolved before the statements run
    void compile(const std::vector<StmtP>& stmts, Frame& frame);
    std::vector<std::pair<std::string, SqlType>> bindProcedure(const Stmt& proc, Database& database);
    void bindAtRunTime(const Stmt& s, Frame& frame);
    void bindStatements(const std::vector<StmtP>& stmts, Binding& b);
    void bindStatement(const Stmt& s, Binding& b, bool deep);
    void bindInsert(const Stmt& s, Binding& b);
    void bindQuery(const Select& q, Binding& b, const Scope* outer);
    void bindExpr(const Expr* e, Binding& b, const NameContext& c);
    void bindColumn(const Expr& e, const NameContext& c);
    void bindVariable(const std::string& name, const Binding& b) const;
    const TableDef* bindTable(const std::string& name, Binding& b);
    std::size_t selectWidth(const Select& q, Binding& b);

    // statements.cpp
    void execSetVar(const Stmt& s, Frame& frame);
    void execDeclare(const Stmt& s, Frame& frame);
    void execUse(const std::string& name);
    void execSetOption(const Stmt& s);
    void execCreateTable(const Stmt& s, Frame& frame);
    void execDropTable(const Stmt& s);
    void execDropProc(const Stmt& s);
    void execPrint(const Stmt& s, Frame& frame);
    void execIf(const Stmt& s, Frame& frame);
    void execWhile(const Stmt& s, Frame& frame);
    void execBlock(const Stmt& s, Frame& frame);
    void execTransaction(const std::string& verb, const std::string& name);
    void dropTemporaryTables(const Frame& frame);

    // dml.cpp
    void execInsert(const Stmt& s, Frame& frame);
    std::vector<int> insertTargets(const Stmt& s, const TableDef& t);
    std::vector<std::vector<Value>> insertSources(const Stmt& s, Frame& frame);
    std::int64_t lastIdentity(Database& d, const TableDef& t);
    std::vector<Value> insertRow(const TableDef& t, const std::vector<int>& targets, const std::vector<Value>& src,
                                 std::int64_t& identity, Frame& frame);
    Value defaultValue(const ColumnDef& c, Frame& frame);
    void execUpdate(const Stmt& s, Frame& frame);
    void execDelete(const Stmt& s, Frame& frame);
    void execSelect(const Stmt& s, Frame& frame);

    // query.cpp
    struct Item;
    Result query(const Select& q, Frame& frame, const Scope* outer);
    std::vector<Item> selectItems(const Select& q, const TableDef* t, const std::string& alias);
    std::vector<const std::vector<Value>*> matchingRows(const Select& q, const TableDef* t, const std::string& alias,
                                                        const std::vector<StoredRow>* stored, Frame& frame,
                                                        const Scope* outer);
    std::vector<Value> sortKeys(const Select& q, const std::vector<Item>& items, const std::vector<Value>& row,
                                Frame& frame, const Scope* scope);
    void applyTop(const Select& q, Result& res, Frame& frame, const Scope* outer);

    // expressions.cpp
    Value eval(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg = nullptr);
    Value columnValue(const Expr& e, const Scope* scope);
    Value variableValue(const Expr& e, Frame& frame);
    Value globalValue(const Expr& e);
    Value evalArith(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value evalCompare(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value evalAnd(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value evalOr(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value evalIn(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value evalLike(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value evalBetween(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value evalSubquery(const Expr& e, Frame& frame, const Scope* scope);
    Value evalCase(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value asTypeOf(const Expr& e, Value v, Frame& frame, const Scope* scope);
    bool truth(const Value& v) const { return !v.isNull() && v.n != 0; }

    // types.cpp: the type of an expression, from its parts, as the server
    // works it out before it runs; none for an untyped NULL
    std::optional<SqlType> typeOf(const Expr& e, Frame& frame, const Scope* scope);
    std::optional<SqlType> computeType(const Expr& e, Frame& frame, const Scope* scope);
    std::optional<SqlType> functionType(const Expr& e, Frame& frame, const Scope* scope);
    std::optional<SqlType> columnType(const Expr& e, const Scope* scope) const;
    std::optional<SqlType> subqueryType(const Select& q, Frame& frame, const Scope* scope);

    // functions.cpp
    Value evalFunc(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value evalAggregate(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg);
    Value objectId(const Value& name, const Value& type);

    // procedures.cpp
    void execCreateProc(const Stmt& s);
    std::shared_ptr<Stmt> compiledProc(const ProcDef& p);
    struct NestingLevel;
    NestingLevel enterNestingLevel();
    void execProc(const Stmt& s, Frame& frame);
    void bindArguments(const Stmt& call, const Stmt& proc, const ProcDef& def, Frame& frame, Frame& inner);
    void returnOutputs(const Stmt& call, const std::vector<ProcParam>& params, const Frame& inner, Frame& frame);
    void execExecSql(const Stmt& s, Frame& frame);
    struct Dynamic;
    bool execDynamic(const Dynamic& call, Frame& inner);
    void execRemoteExecuteSql(const Value& statement, const Value& definitions, NamedValues values,
                              const std::vector<bool>& output);
    void endProcedure(Frame& caller, int status, bool failed);

    Catalog& m_catalog;
    SessionSettings& m_session;
    tds::TokenWriter& m_out;
    Client& m_client;
    std::string m_serverName;
    std::unique_lock<StatementTurns>* m_turn = nullptr; // while a request runs
    bool m_failed = false;
    std::optional<SqlError> m_firstError;
    std::int64_t m_rowcount = 0;
    int m_lastError = 0; // @@ERROR: the last statement's error, 0 when it succeeded
    int m_depth = 0;     // nesting level: procedures and dynamic SQL
    // The types of the CASE, COALESCE and ISNULL expressions met while the
    // statement runs (the same for all its rows), by node.
    std::unordered_map<const Expr*, std::optional<SqlType>> m_types;
};

} // namespace fondrest::tsql
