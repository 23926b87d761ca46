// Syntax tree of the T-SQL subset.
#pragma once

#include "tsql/value.h"

#include <memory>
#include <string>
#include <vector>

namespace fondrest::tsql {

struct Select;
struct Expr;
using ExprP = std::unique_ptr<Expr>;

struct Expr {
    enum class Op {
        Literal,   // lit
        NullLit,
        Column,    // name, qualifier
        Variable,  // name (with @)
        Global,    // @@name
        Negate,    // args[0]
        Not,       // args[0]
        Arith,     // sym: + - * / %; args[0], args[1]
        Compare,   // sym: = <> < > <= >=
        And,
        Or,
        IsNull,    // negated: IS NOT NULL
        In,        // args[0] IN (args[1..]) or subquery; negated
        Like,      // negated
        Between,   // args[0] BETWEEN args[1] AND args[2]; negated
        Subquery,  // query
        Exists,    // query
        Func,      // name, args
        CountStar,
        Case,      // args: [operand or null], when, then, ..., [else]
    };
    Op op = Op::Literal;
    Value lit;
    std::string name;
    std::string qualifier;
    std::string sym;
    bool negated = false;
    bool hasElse = false; // Case: has ELSE; Func: a CAST
    SqlType castType;
    std::vector<ExprP> args;
    std::shared_ptr<Select> query;
    // Levels of the tree from here down, subqueries included; the parser
    // bounds it, as every walk over an expression recurses once a level.
    int height = 1;
};

struct SelectItem {
    ExprP expr;          // null for *
    std::string alias;
    std::string starQualifier;
    std::string varTarget; // SELECT @v = expr
};

struct TableRef {
    std::string name;  // without schema
    std::string alias; // empty: the table name
};

struct OrderItem {
    ExprP expr;
    bool descending = false;
};

struct Select {
    bool distinct = false;
    ExprP top;
    std::vector<SelectItem> items;
    bool hasFrom = false;
    TableRef from;
    ExprP where;
    std::vector<OrderItem> orderBy;
};

struct ColumnDef {
    std::string name;
    SqlType type;
    bool nullable = true;
    bool hasDefault = false;
    std::string defaultText; // the default expression as written
    bool identity = false;
};

struct ProcParam {
    std::string name; // with @
    SqlType type;
    ExprP defaultValue; // null: required
    bool output = false;
};

// An argument of EXEC: by position or by name (@p = value), DEFAULT (no
// value), or a variable passed for OUTPUT.
struct ExecArg {
    std::string name; // with @, or empty
    ExprP value;      // null: DEFAULT
    bool output = false;
};

struct Stmt;
using StmtP = std::unique_ptr<Stmt>;

struct Stmt {
    enum class Kind {
        Select, Insert, Update, Delete, SetOption, SetVar, Use, CreateTable, DropTable,
        CreateProc, DropProc, Print, If, Block, ExecSql, ExecProc, Declare, Return, While, Transaction, Nop
    };
    Kind kind = Kind::Nop;
    int line = 1;
    std::shared_ptr<Select> select;
    // Insert / Update / Delete / CreateTable / DropTable / procedures / Use
    std::string name;
    bool ifExists = false;
    std::vector<std::string> columns;
    std::vector<std::vector<ExprP>> rows;
    std::shared_ptr<Select> insertSelect;
    std::vector<std::pair<std::string, ExprP>> assigns; // Update SET, SetVar, Declare
    ExprP where;
    // SetOption; Transaction: begin, commit, rollback or save, with the name
    // in name (or in expr, a variable)
    std::string option;
    std::string optionValue;
    ExprP expr; // Print / If condition / ExecSql text / Return value / While condition
    std::vector<ColumnDef> columnDefs;
    std::vector<SqlType> declTypes;
    std::vector<StmtP> body; // Block; If: [then, else?]; While: [body]
    // ExecProc and ExecSql (sp_executesql: the definitions, then the values)
    std::vector<ExecArg> args;
    std::string statusVar; // ExecProc: EXEC @status = proc
    // CreateProc
    std::vector<ProcParam> params;
    std::string procText; // the whole CREATE statement as sent
};

} // namespace fondrest::tsql
