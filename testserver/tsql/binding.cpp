// Names bound before anything runs, as the server compiles a batch: every
// variable must be declared before it is used (137), every column of a
// table that exists must be in it (207), functions and SET options must be
// known, and an INSERT must give as many values as it has columns. An error
// here refuses the whole batch. A statement whose table does not exist yet
// is bound again as it runs (deferred name resolution), as is every other
// statement, since a table may change in between: an error then ends the
// batch or procedure, as the server's recompilation does.
#include "tsql/executor_parts.h"

#include "tsql/stack_guard.h"

#include <algorithm>

namespace fondrest::tsql {

namespace {

SqlError compileError(int number, int cls, int state, std::string message)
{
    SqlError e{number, cls, state, std::move(message)};
    e.abortsBatch = true;
    return e;
}

bool isKnownGlobal(const std::string& name)
{
    static const char* const kGlobals[] = {"@@rowcount", "@@error",        "@@trancount", "@@spid",
                                           "@@lock_timeout", "@@version", "@@servername"};
    const std::string n = foldCase(name);
    return std::any_of(std::begin(kGlobals), std::end(kGlobals), [&](const char* g) { return n == g; });
}

// The tables one statement reads or changes, in its subqueries too (not in
// the statements of a block, IF or WHILE).
void tablesOf(const Select& q, std::vector<std::string>& out);

void tablesOf(const Expr* e, std::vector<std::string>& out)
{
    if (!e)
        return;
    checkStack();
    if (e->query)
        tablesOf(*e->query, out);
    for (const auto& a : e->args)
        tablesOf(a.get(), out);
}

void tablesOf(const Select& q, std::vector<std::string>& out)
{
    if (q.hasFrom)
        out.push_back(q.from.name);
    tablesOf(q.top.get(), out);
    for (const auto& item : q.items)
        tablesOf(item.expr.get(), out);
    tablesOf(q.where.get(), out);
    for (const auto& o : q.orderBy)
        tablesOf(o.expr.get(), out);
}

std::vector<std::string> tablesOf(const Stmt& s)
{
    using K = Stmt::Kind;
    std::vector<std::string> out;
    if (s.kind == K::Insert || s.kind == K::Update || s.kind == K::Delete)
        out.push_back(s.name);
    if (s.select)
        tablesOf(*s.select, out);
    if (s.insertSelect)
        tablesOf(*s.insertSelect, out);
    for (const auto& row : s.rows)
        for (const auto& e : row)
            tablesOf(e.get(), out);
    for (const auto& a : s.assigns)
        tablesOf(a.second.get(), out);
    tablesOf(s.where.get(), out);
    tablesOf(s.expr.get(), out);
    for (const auto& a : s.args)
        tablesOf(a.value.get(), out);
    return out;
}

} // namespace

// A batch (or the text of dynamic SQL) before it runs: its variables go
// into the frame, NULL until given a value.
void Executor::compile(const std::vector<StmtP>& stmts, Frame& frame)
{
    Binding b;
    b.inProc = false;
    b.database = &db();
    for (const auto& [name, v] : frame.vars)
        b.variables[name] = v.first;
    bindStatements(stmts, b);
    for (const auto& [name, type] : b.declared)
        frame.vars.emplace(foldCase(name), std::make_pair(type, coerce(Value::null(), type)));
}

// A procedure's body, at its creation and whenever it runs: its parameters
// and the variables it declares (returned, in order).
std::vector<std::pair<std::string, SqlType>> Executor::bindProcedure(const Stmt& proc, Database& database)
{
    Binding b;
    b.inProc = true;
    b.database = &database;
    for (const auto& p : proc.params) {
        if (!b.variables.emplace(foldCase(p.name), p.type).second)
            throw compileError(134, 15, 1, "The variable name '" + p.name + "' has already been declared. Variable names must be unique within a query batch or stored procedure.");
        if (p.defaultValue) {
            NameContext c;
            c.constantsOnly = true;
            bindExpr(p.defaultValue.get(), b, c);
        }
    }
    bindStatements(proc.body, b);
    return b.declared;
}

// One statement again, right before it runs. An error here is a name that
// did not resolve when the statement was compiled anew: it ends the scope.
void Executor::bindAtRunTime(const Stmt& s, Frame& frame)
{
    Binding b;
    b.compileTime = false;
    b.inProc = frame.inProc;
    b.database = &db();
    try {
        bindStatement(s, b, false);
    } catch (SqlError& e) {
        e.abortsScope = true;
        throw;
    }
}

void Executor::bindStatements(const std::vector<StmtP>& stmts, Binding& b)
{
    for (const auto& s : stmts)
        bindStatement(*s, b, true);
}

// deep: the statements of a block, IF and WHILE too.
void Executor::bindStatement(const Stmt& s, Binding& b, bool deep)
{
    checkStack();
    using K = Stmt::Kind;
    try {
        b.columns = true;
        for (const auto& name : tablesOf(s))
            b.columns = bindTable(name, b) != nullptr && b.columns;
        const NameContext plain;
        switch (s.kind) {
        case K::Select: {
            const auto& items = s.select->items;
            const auto assigns = std::count_if(items.begin(), items.end(),
                                               [](const SelectItem& i) { return !i.varTarget.empty(); });
            if (assigns > 0 && static_cast<std::size_t>(assigns) != items.size())
                throw compileError(141, 15, 1, "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations.");
            for (const auto& item : items)
                if (!item.varTarget.empty())
                    bindVariable(item.varTarget, b);
            bindQuery(*s.select, b, nullptr);
            break;
        }
        case K::Insert:
            bindInsert(s, b);
            break;
        case K::Update:
        case K::Delete: { // DELETE has no assignments
            const TableDef* t = bindTable(s.name, b);
            const Scope scope{t, t ? t->name : s.name, nullptr, nullptr};
            NameContext c;
            c.scope = &scope;
            c.aggregateError = 157;
            for (const auto& [col, e] : s.assigns) {
                if (t && b.columns && t->findColumn(col) < 0)
                    throw invalidColumn(col);
                bindExpr(e.get(), b, c);
            }
            c.aggregateError = 147;
            bindExpr(s.where.get(), b, c);
            break;
        }
        case K::SetOption:
            if (b.compileTime)
                checkSetOption(s);
            break;
        case K::SetVar:
            bindVariable(s.assigns.front().first, b);
            bindExpr(s.assigns.front().second.get(), b, plain);
            break;
        case K::Declare:
            for (std::size_t i = 0; i < s.assigns.size(); ++i) {
                const auto& [name, init] = s.assigns[i];
                bindExpr(init.get(), b, plain);
                if (!b.compileTime)
                    continue;
                if (!b.variables.emplace(foldCase(name), s.declTypes[i]).second)
                    throw compileError(134, 15, 1, "The variable name '" + name + "' has already been declared. Variable names must be unique within a query batch or stored procedure.");
                b.declared.emplace_back(name, s.declTypes[i]);
            }
            break;
        case K::Use:
            if (Database* d = m_catalog.find(s.name); d && b.compileTime)
                b.database = d;
            break;
        case K::CreateTable:
        case K::DropTable:
            bindTable(s.name, b);
            break;
        case K::CreateProc:
            if (b.compileTime)
                bindProcedure(s, *b.database);
            break;
        case K::Return:
            if (s.expr && !b.inProc && b.compileTime)
                throw compileError(178, 15, 1, "A RETURN statement with a return value cannot be used in this context.");
            bindExpr(s.expr.get(), b, plain);
            break;
        case K::If:
        case K::While:
        case K::Block:
            bindExpr(s.expr.get(), b, plain);
            if (deep)
                for (const auto& st : s.body)
                    bindStatement(*st, b, true);
            break;
        case K::ExecProc:
        case K::ExecSql:
            if (!s.statusVar.empty()) {
                if (s.kind == K::ExecSql)
                    throw compileError(40517, 16, 1, notSupported("EXEC @status = sp_executesql").message);
                bindVariable(s.statusVar, b);
            }
            bindExpr(s.expr.get(), b, plain);
            for (const auto& a : s.args) {
                if (a.output && (!a.value || a.value->op != Expr::Op::Variable))
                    throw compileError(179, 15, 1, "Cannot use the OUTPUT option when passing a constant to a stored procedure.");
                bindExpr(a.value.get(), b, plain);
            }
            break;
        case K::Print:
        case K::Transaction:
            bindExpr(s.expr.get(), b, plain);
            break;
        case K::DropProc:
        case K::Nop:
            break;
        }
    } catch (SqlError& e) {
        if (!e.line)
            e.line = s.line;
        throw;
    }
}

// INSERT: the columns named, and as many values as columns: 213 without a
// column list, 109 or 110 (120 or 121 for a SELECT) with one.
void Executor::bindInsert(const Stmt& s, Binding& b)
{
    const TableDef* t = bindTable(s.name, b);
    NameContext values;
    values.constantsOnly = true;
    std::size_t width = 0;
    const bool defaultValues = !s.rows.empty() && s.rows.front().empty();
    for (const auto& row : s.rows) {
        if (!defaultValues && width && row.size() != width)
            throw SqlError{10709, 16, 1, "The number of columns for each row in a table value constructor must be the same."};
        width = row.size();
        for (const auto& e : row)
            bindExpr(e.get(), b, values);
    }
    if (s.insertSelect)
        bindQuery(*s.insertSelect, b, nullptr);
    if (!t || !b.columns || defaultValues)
        return;
    std::size_t targets = 0;
    for (const auto& c : t->columns)
        targets += c.identity ? 0 : 1;
    for (const auto& c : s.columns) {
        const int idx = t->findColumn(c);
        if (idx < 0)
            throw invalidColumn(c);
        if (t->columns[static_cast<std::size_t>(idx)].identity)
            throw SqlError{544, 16, 1, "Cannot insert explicit value for identity column in table '" + t->name + "' when IDENTITY_INSERT is set to OFF."};
    }
    if (!s.columns.empty())
        targets = s.columns.size();
    const std::size_t given = s.insertSelect ? selectWidth(*s.insertSelect, b) : width;
    if (given == targets || given == 0)
        return;
    if (s.columns.empty())
        throw SqlError{213, 16, 1, "Column name or number of supplied values does not match table definition."};
    if (s.insertSelect)
        throw given < targets
            ? SqlError{120, 15, 1, "The select list for the INSERT statement contains fewer items than the insert list. The number of SELECT values must match the number of INSERT columns."}
            : SqlError{121, 15, 1, "The select list for the INSERT statement contains more items than the insert list. The number of SELECT values must match the number of INSERT columns."};
    throw given < targets
        ? SqlError{109, 15, 1, "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."}
        : SqlError{110, 15, 1, "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."};
}

// The columns a SELECT gives, * counted as its table's; 0 when unknown.
std::size_t Executor::selectWidth(const Select& q, Binding& b)
{
    std::size_t width = 0;
    const TableDef* t = q.hasFrom ? bindTable(q.from.name, b) : nullptr;
    for (const auto& item : q.items) {
        if (item.expr)
            ++width;
        else if (t)
            width += t->columns.size();
        else
            return 0;
    }
    return width;
}

// The select list, WHERE and ORDER BY (which may also name the select
// list's aliases) in the scope of the query's table and those around it.
void Executor::bindQuery(const Select& q, Binding& b, const Scope* outer)
{
    checkStack();
    const TableDef* t = q.hasFrom ? bindTable(q.from.name, b) : nullptr;
    const Scope own{t, q.from.alias.empty() ? q.from.name : q.from.alias, nullptr, outer};
    NameContext c;
    c.scope = q.hasFrom ? &own : outer;
    c.aggregateQuery = std::any_of(q.items.begin(), q.items.end(),
                                   [](const SelectItem& item) { return hasAggregate(item.expr.get()); });
    std::vector<std::string> aliases;
    for (const auto& item : q.items) {
        bindExpr(item.expr.get(), b, c);
        if (!item.alias.empty())
            aliases.push_back(item.alias);
    }
    NameContext top;
    top.scope = outer;
    bindExpr(q.top.get(), b, top);
    NameContext where = c;
    where.aggregateQuery = false;
    where.aggregateError = 147;
    bindExpr(q.where.get(), b, where);
    NameContext order = c;
    order.aliases = &aliases;
    order.ungroupedError = 8127;
    for (const auto& o : q.orderBy)
        bindExpr(o.expr.get(), b, order);
}

void Executor::bindExpr(const Expr* e, Binding& b, const NameContext& c)
{
    if (!e)
        return;
    checkStack();
    using Op = Expr::Op;
    switch (e->op) {
    case Op::Variable:
        return bindVariable(e->name, b);
    case Op::Global:
        if (b.compileTime && !isKnownGlobal(e->name))
            throw undeclaredVariable(e->name);
        return;
    case Op::Column:
        if (c.constantsOnly) {
            if (equalsNoCase(e->name, "DEFAULT") && e->qualifier.empty())
                return;
            throw SqlError{128, 15, 1, "The name \"" + e->name + "\" is not permitted in this context. Valid expressions are constants, constant expressions, and (in some contexts) variables. Column names are not permitted."};
        }
        if (b.columns)
            bindColumn(*e, c);
        return;
    case Op::CountStar:
    case Op::Func: {
        const bool aggregate = e->op == Op::CountStar || isAggregateName(e->name);
        if (aggregate && c.aggregateError == 147)
            throw SqlError{147, 15, 1, "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a select list, and the column being aggregated is an outer reference."};
        if (aggregate && c.aggregateError == 157)
            throw SqlError{157, 15, 1, "An aggregate may not appear in the set list of an UPDATE statement."};
        if (e->op == Op::Func && !(e->hasElse && equalsNoCase(e->name, "CAST")))
            checkCall(*e);
        NameContext inner = c;
        inner.inAggregate = c.inAggregate || aggregate;
        for (const auto& a : e->args)
            bindExpr(a.get(), b, inner);
        return;
    }
    default:
        break;
    }
    if (e->query)
        bindQuery(*e->query, b, c.scope);
    for (const auto& a : e->args)
        bindExpr(a.get(), b, c);
}

// A column: of the innermost table that has it, or of the one its
// qualifier names (the alias where the query gives one).
void Executor::bindColumn(const Expr& e, const NameContext& c)
{
    if (c.aliases && e.qualifier.empty()) // ORDER BY names the select list's aliases first
        for (const auto& a : *c.aliases)
            if (equalsNoCase(a, e.name))
                return;
    bool qualifierFound = e.qualifier.empty();
    for (const Scope* s = c.scope; s; s = s->outer) {
        if (!e.qualifier.empty()) {
            if (!equalsNoCase(e.qualifier, s->alias))
                continue;
            qualifierFound = true;
        }
        const int idx = s->table ? s->table->findColumn(e.name) : -1;
        if (idx >= 0) {
            if (s == c.scope && c.aggregateQuery && !c.inAggregate)
                throw SqlError{c.ungroupedError, 16, 1,
                               c.ungroupedError == 8127
                                   ? "Column \"" + s->alias + "." + s->table->columns[static_cast<std::size_t>(idx)].name + "\" is invalid in the ORDER BY clause because it is not contained in either an aggregate function or the GROUP BY clause."
                                   : "Column '" + s->alias + "." + s->table->columns[static_cast<std::size_t>(idx)].name + "' is invalid in the select list because it is not contained in either an aggregate function or the GROUP BY clause."};
            return;
        }
        if (!e.qualifier.empty())
            break;
    }
    if (!qualifierFound)
        throw SqlError{4104, 16, 1, "The multi-part identifier \"" + e.qualifier + "." + e.name + "\" could not be bound."};
    throw invalidColumn(e.name);
}

// Variables are bound when the batch or procedure is compiled: declared
// earlier in its text (not necessarily run).
void Executor::bindVariable(const std::string& name, const Binding& b) const
{
    if (b.compileTime && !b.variables.count(foldCase(name)))
        throw undeclaredVariable(name);
}

// The table, or null when it does not exist (yet). ##global tables are
// not modelled.
const TableDef* Executor::bindTable(const std::string& name, Binding& b)
{
    if (name.rfind("##", 0) == 0) {
        SqlError e = notSupported(name);
        e.abortsBatch = true;
        throw e;
    }
    if (isTemporaryName(name)) {
        const Database* temp = temporaryDb(false);
        return temp ? temp->table(name) : nullptr;
    }
    return b.database->table(name);
}

} // namespace fondrest::tsql
