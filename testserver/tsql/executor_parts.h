// What the executor's files share and nothing else needs: the frame of a
// batch or procedure, the row scopes of expressions, the signals that end a
// scope early, and the errors raised in more than one place.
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

    // The type and value of a declared variable; 137 when it is not declared.
    std::pair<SqlType, Value>& variable(const std::string& name);
};

// The row an expression sees, and the rows of the queries around it.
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

enum Cmd : std::uint16_t { kCmdSelect = 0xC1, kCmdInsert = 0xC3, kCmdDelete = 0xC4, kCmdUpdate = 0xC5 };

// An error that ends the procedure it happens in (or the whole batch).
struct ScopeAbort {
    bool batch = false;
};

// RETURN: ends the procedure or batch.
struct ReturnSignal {};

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

inline std::pair<SqlType, Value>& Executor::Frame::variable(const std::string& name)
{
    const auto it = vars.find(foldCase(name));
    if (it == vars.end())
        throw undeclaredVariable(name);
    return it->second;
}

bool isAggregateName(std::string_view name);

// The parameters a definition list ("@a int, @b varchar(10)") declares, in
// order. Throws SqlError when it cannot be read.
std::vector<Parameter> declaredParameters(const std::string& definitions);
// Values given without a name take the declared names in order.
void nameByPosition(NamedValues& values, const std::vector<Parameter>& declared);

} // namespace fondrest::tsql
