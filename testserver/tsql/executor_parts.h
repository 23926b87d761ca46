// What the executor's files share and nothing else needs: the frame of a
// batch or procedure, the row scopes of expressions, the state of a
// binding, the signals that end a scope early, and the errors raised in
// more than one place.
#pragma once

#include "tsql/executor.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fondrest::tsql {

// The variables of a batch, a procedure or an sp_executesql statement.
struct Executor::Frame {
    std::map<std::string, std::pair<SqlType, Value>> vars; // by folded name
    bool inProc = false;
    bool ansiNulls = true; // procedures: the setting stored with them
    std::string procName;
    // Temporary tables created here, in a procedure or dynamic SQL: dropped
    // when it ends.
    std::vector<std::string> temporaryTables;

    // The type and value of a declared variable; 137 when it is not declared.
    std::pair<SqlType, Value>& variable(const std::string& name);
};

// The row an expression sees, and the rows of the queries around it. While
// names are bound or types worked out, the tables alone (no row).
struct Executor::Scope {
    const TableDef* table = nullptr;
    std::string alias;
    const std::vector<Value>* row = nullptr;
    const Scope* outer = nullptr;
};

// The rows an aggregate runs over.
struct Executor::AggRows {
    const TableDef* table = nullptr;
    std::string alias;
    std::vector<const std::vector<Value>*> rows;
};

// One binding of names: of a batch, a procedure body or a dynamic batch as
// it is compiled, or of one statement again as it runs.
struct Executor::Binding {
    bool compileTime = true; // false: variables and SET options were bound with the batch
    bool inProc = false;     // a procedure body: RETURN may give a status
    Database* database = nullptr; // the current database, as the batch's USE statements leave it
    std::map<std::string, SqlType> variables;               // by folded name
    std::vector<std::pair<std::string, SqlType>> declared;  // DECLAREd, in order
    bool columns = true; // every table of the statement exists, so its column names are checked
};

// Where an expression stands, for the names in it.
struct Executor::NameContext {
    const Scope* scope = nullptr;   // the tables its column names resolve in
    bool aggregateQuery = false;    // the innermost query aggregates its rows
    bool inAggregate = false;       // within an aggregate's argument
    int aggregateError = 0;         // an aggregate here is this error (147, 157)
    int ungroupedError = 8120;      // a column outside an aggregate of an aggregating query
    const std::vector<std::string>* aliases = nullptr; // ORDER BY: the select list's aliases
    bool constantsOnly = false;     // VALUES: no column names (128)
};

enum Cmd : std::uint16_t { kCmdSelect = 0xC1, kCmdInsert = 0xC3, kCmdDelete = 0xC4, kCmdUpdate = 0xC5 };

// An error that ends the procedure it happens in (or the whole batch).
struct ScopeAbort {
    bool batch = false;
};

// RETURN: ends the procedure or batch, with the status a procedure returns.
struct ReturnSignal {
    int status = 0;
};

inline SqlError invalidObject(const std::string& name)
{
    SqlError e{208, 16, 1, "Invalid object name '" + name + "'."};
    e.abortsScope = true;
    return e;
}

inline SqlError lockTimeout() { return {1222, 16, 51, "Lock request time out period exceeded."}; }

// How often a statement waiting for another session's transaction looks again.
constexpr std::int64_t kLockPollMs = 20;

inline SqlError invalidColumn(const std::string& name)
{
    return {207, 16, 1, "Invalid column name '" + name + "'."};
}

inline SqlError undeclaredVariable(const std::string& name)
{
    return {137, 15, 2, "Must declare the scalar variable \"" + name + "\"."};
}

// What this server does not model, refused as the server refuses an option
// its edition lacks.
inline SqlError notSupported(const std::string& what)
{
    return {40517, 16, 1, "Keyword or statement option '" + what + "' is not supported in this version of SQL Server."};
}

inline std::pair<SqlType, Value>& Executor::Frame::variable(const std::string& name)
{
    const auto it = vars.find(foldCase(name));
    if (it == vars.end())
        throw undeclaredVariable(name);
    return it->second;
}

bool isAggregateName(std::string_view name);
bool hasAggregate(const Expr* e);
// 195 for a function this server does not have, 174 for a wrong number of arguments.
void checkCall(const Expr& e);
// 195 (not an option), 40517 (an option or value not modelled here).
void checkSetOption(const Stmt& s);
// A name of the session's temporary tables (#t); ## is refused.
bool isTemporaryName(std::string_view name);

// Values given without a name take the declared names in order.
void nameByPosition(NamedValues& values, const std::vector<ProcParam>& declared);

} // namespace fondrest::tsql
