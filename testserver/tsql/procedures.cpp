// Stored procedures (CREATE with deferred name resolution, EXEC with
// arguments by position or by name) and dynamic SQL (sp_executesql, EXEC ('...')).
#include "tsql/executor_parts.h"

#include "tsql/parser.h"

#include <algorithm>

namespace fondrest::tsql {

namespace {

constexpr int kMaxNesting = 32;
constexpr std::size_t kMaxCachedProcedures = 256;

void collectDeclared(const Stmt& s, std::vector<std::string>& names)
{
    if (s.kind == Stmt::Kind::Declare)
        for (const auto& a : s.assigns)
            names.push_back(foldCase(a.first));
    for (const auto& b : s.body)
        collectDeclared(*b, names);
}

} // namespace

std::vector<Parameter> declaredParameters(const std::string& definitions)
{
    std::vector<Parameter> declared;
    for (const auto& st : parseBatch("DECLARE " + definitions, true))
        for (std::size_t i = 0; i < st->assigns.size(); ++i)
            declared.push_back({st->assigns[i].first, st->declTypes[i]});
    return declared;
}

void nameByPosition(NamedValues& values, const std::vector<Parameter>& declared)
{
    for (std::size_t i = 0; i < values.size() && i < declared.size(); ++i)
        if (values[i].first.empty())
            values[i].first = declared[i].name;
}

void Executor::execCreateProc(const Stmt& s)
{
    writableDb();
    if (db().objectExists(s.name))
        throw SqlError{2714, 16, 3, "There is already an object named '" + s.name + "' in the database."};
    validateProc(s);
    ProcDef p;
    p.name = s.name;
    p.text = s.procText;
    p.quotedIdentifier = m_session.quotedIdentifier;
    p.ansiNulls = m_session.ansiNulls;
    db().createProcedure(std::move(p));
}

// Deferred name resolution: a table that does not exist yet is accepted;
// columns named on an existing table must exist in it, and every variable
// must be a parameter or declared in the procedure.
void Executor::validateProc(const Stmt& proc)
{
    m_knownVariables.clear();
    for (const auto& p : proc.params)
        m_knownVariables.push_back(foldCase(p.name));
    for (const auto& st : proc.body)
        collectDeclared(*st, m_knownVariables);
    for (const auto& st : proc.body) {
        std::vector<const TableDef*> chain;
        bool unknown = false;
        validateStatement(*st, chain, unknown);
    }
}

// chain: the tables of the statements and queries around; unknown: one of
// them does not exist yet, so no column can be checked.
void Executor::validateStatement(const Stmt& s, std::vector<const TableDef*>& chain, bool& unknown)
{
    using K = Stmt::Kind;
    const std::vector<std::string> noAliases;
    auto check = [&](const Expr* e) { validateExpr(e, chain, unknown, noAliases); };
    switch (s.kind) {
    case K::Select:
        validateQuery(*s.select, chain, unknown);
        break;
    case K::Update:
    case K::Delete: { // DELETE has no assignments
        const TableDef* t = db().table(s.name);
        const bool inner = unknown || !t;
        chain.push_back(t);
        for (const auto& [col, e] : s.assigns) {
            if (t && t->findColumn(col) < 0)
                throw invalidColumn(col);
            validateExpr(e.get(), chain, inner, noAliases);
        }
        validateExpr(s.where.get(), chain, inner, noAliases);
        chain.pop_back();
        break;
    }
    case K::Insert: {
        const TableDef* t = db().table(s.name);
        for (const auto& col : s.columns)
            if (t && t->findColumn(col) < 0)
                throw invalidColumn(col);
        for (const auto& row : s.rows)
            for (const auto& e : row)
                check(e.get());
        break;
    }
    case K::If:
    case K::While:
    case K::Block:
        check(s.expr.get());
        for (const auto& b : s.body)
            validateStatement(*b, chain, unknown);
        break;
    case K::Print:
    case K::Return:
    case K::ExecSql:
    case K::SetVar:
    case K::Declare:
    case K::ExecProc:
        check(s.expr.get());
        for (const auto& a : s.assigns)
            check(a.second.get());
        for (const auto& a : s.args)
            check(a.second.get());
        break;
    default:
        break;
    }
}

void Executor::validateExpr(const Expr* e, std::vector<const TableDef*>& chain, bool unknown,
                            const std::vector<std::string>& aliases)
{
    if (!e)
        return;
    if (e->op == Expr::Op::Variable) {
        if (std::find(m_knownVariables.begin(), m_knownVariables.end(), foldCase(e->name)) == m_knownVariables.end())
            throw undeclaredVariable(e->name);
        return;
    }
    if (e->op == Expr::Op::Column) {
        if (unknown)
            return;
        for (const auto* t : chain)
            if (t && t->findColumn(e->name) >= 0)
                return;
        for (const auto& a : aliases)
            if (equalsNoCase(a, e->name))
                return;
        throw invalidColumn(e->name);
    }
    if (e->query)
        validateQuery(*e->query, chain, unknown);
    for (const auto& a : e->args)
        validateExpr(a.get(), chain, unknown, aliases);
}

// ORDER BY may also name the aliases of the select list.
void Executor::validateQuery(const Select& q, std::vector<const TableDef*>& chain, bool unknown)
{
    const TableDef* t = q.hasFrom ? db().table(q.from.name) : nullptr;
    chain.push_back(t);
    const bool inner = unknown || (q.hasFrom && !t);
    std::vector<std::string> itemAliases;
    for (const auto& item : q.items) {
        validateExpr(item.expr.get(), chain, inner, {});
        if (!item.alias.empty())
            itemAliases.push_back(item.alias);
    }
    validateExpr(q.where.get(), chain, inner, {});
    for (const auto& o : q.orderBy)
        validateExpr(o.expr.get(), chain, inner, itemAliases);
    chain.pop_back();
}

std::shared_ptr<Stmt> Executor::compiledProc(const ProcDef& p)
{
    const std::string key = db().name() + '\x01' + std::to_string(p.id) + '\x01' + p.text;
    auto it = m_catalog.procCache.find(key);
    if (it != m_catalog.procCache.end())
        return it->second;
    auto stmts = parseBatch(p.text, p.quotedIdentifier);
    if (stmts.size() != 1 || stmts[0]->kind != Stmt::Kind::CreateProc)
        throw SqlError{50000, 16, 1, "Stored procedure text of '" + p.name + "' cannot be read."};
    std::shared_ptr<Stmt> proc(std::move(stmts[0]));
    if (m_catalog.procCache.size() > kMaxCachedProcedures)
        m_catalog.procCache.clear();
    m_catalog.procCache[key] = proc;
    return proc;
}

// Keeps the nesting level of the procedure or dynamic SQL being run.
struct Executor::NestingLevel {
    int& depth;
    ~NestingLevel() { --depth; }
};

// One level deeper: a procedure or dynamic SQL. Beyond 32 levels the whole
// chain of calls fails.
Executor::NestingLevel Executor::enterNestingLevel()
{
    if (m_depth >= kMaxNesting) {
        SqlError e{217, 16, 1, "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32)."};
        e.abortsBatch = true;
        throw e;
    }
    ++m_depth;
    return NestingLevel{m_depth};
}

void Executor::execProc(const Stmt& s, Frame& frame)
{
    const ProcDef* def = db().procedure(s.name);
    if (!def)
        throw SqlError{2812, 16, 62, "Could not find stored procedure '" + s.name + "'."};
    const ProcDef pd = *def;
    const auto proc = compiledProc(pd);
    const NestingLevel level = enterNestingLevel();

    Frame inner;
    inner.inProc = true;
    inner.ansiNulls = pd.ansiNulls;
    inner.procName = pd.name;
    bindArguments(s, *proc, pd, frame, inner);

    // SET options changed inside a procedure end with it, however it ends.
    struct Restore {
        SessionSettings& session;
        const bool ansiNulls;
        const bool quotedIdentifier;
        ~Restore()
        {
            session.ansiNulls = ansiNulls;
            session.quotedIdentifier = quotedIdentifier;
        }
    } restore{m_session, m_session.ansiNulls, m_session.quotedIdentifier};
    const int tranCount = m_session.transaction.count();
    bool aborted = false;
    try {
        runStatements(proc->body, inner);
    } catch (const ScopeAbort& a) {
        if (a.batch)
            throw;
        aborted = true;
    } catch (const ReturnSignal&) {
    }
    if (const int now = m_session.transaction.count(); now != tranCount)
        reportError({266, 16, 2,
                     "Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. "
                     "Previous count = " +
                         std::to_string(tranCount) + ", current count = " + std::to_string(now) + "."},
                    inner, 0);
    endProcedure(frame, aborted);
}

// The parameters of the procedure, from the call's arguments (evaluated in
// the caller's frame) or their defaults.
void Executor::bindArguments(const Stmt& call, const Stmt& proc, const ProcDef& def, Frame& frame, Frame& inner)
{
    const auto& params = proc.params;
    std::vector<bool> given(params.size(), false);
    std::size_t position = 0;
    for (const auto& [name, e] : call.args) {
        std::size_t idx = position;
        if (!name.empty()) {
            idx = params.size();
            for (std::size_t k = 0; k < params.size(); ++k)
                if (equalsNoCase(params[k].name, name))
                    idx = k;
            if (idx == params.size())
                throw SqlError{8145, 16, 2, name + " is not a parameter for procedure " + def.name + "."};
        } else {
            ++position;
        }
        if (idx >= params.size())
            throw SqlError{8144, 16, 2, "Procedure or function " + def.name + " has too many arguments specified."};
        const ProcParam& p = params[idx];
        const Value v = e ? eval(*e, frame, nullptr) : (p.defaultValue ? eval(*p.defaultValue, frame, nullptr) : Value::null());
        inner.vars[foldCase(p.name)] = {p.type, coerce(v, p.type, Conversion::Assign)};
        given[idx] = true;
    }
    for (std::size_t k = 0; k < params.size(); ++k) {
        if (given[k])
            continue;
        const ProcParam& p = params[k];
        if (!p.defaultValue)
            throw SqlError{201, 16, 4, "Procedure or function '" + def.name + "' expects parameter '" + p.name + "', which was not supplied."};
        inner.vars[foldCase(p.name)] = {p.type, coerce(eval(*p.defaultValue, frame, nullptr), p.type, Conversion::Assign)};
    }
}

// RETURN_STATUS (-6 when the procedure failed) and its DONE.
void Executor::endProcedure(Frame& caller, bool failed)
{
    m_out.returnStatus(failed ? -6 : 0);
    m_out.done(caller.inProc ? tds::kDoneInProc : tds::kDoneProc,
               static_cast<std::uint16_t>(tds::kDoneMore | (failed ? tds::kDoneError : 0)), 0, 0);
}

// EXEC ('text') and EXEC sp_executesql N'stmt' [, N'@p int', @p = 1]: the
// definitions are not checked; values bind by name or by position.
void Executor::execExecSql(const Stmt& s, Frame& frame)
{
    const Value text = eval(*s.expr, frame, nullptr);
    NamedValues params;
    std::vector<Parameter> declared;
    if (!s.args.empty()) {
        const std::string defs = toText(eval(*s.args[0].second, frame, nullptr));
        declared = declaredParameters(defs.empty() ? std::string("@__none int") : defs);
        for (std::size_t i = 1; i < s.args.size(); ++i)
            params.emplace_back(s.args[i].first, eval(*s.args[i].second, frame, nullptr));
        nameByPosition(params, declared);
    }
    execDynamic(toText(text), params, declared, frame);
}

// Runs text as a batch of its own with the values as its variables, of the
// types declared for them (else of the values' own).
void Executor::execDynamic(const std::string& text, const NamedValues& params, const std::vector<Parameter>& declared,
                           Frame& frame)
{
    const NestingLevel level = enterNestingLevel();
    Frame inner;
    inner.inProc = true;
    inner.ansiNulls = m_session.ansiNulls;
    for (const auto& [name, v] : params) {
        const auto it = std::find_if(declared.begin(), declared.end(),
                                     [&](const Parameter& p) { return equalsNoCase(p.name, name); });
        if (it != declared.end()) {
            inner.vars[foldCase(name)] = {it->type, coerce(v, it->type, Conversion::Assign)};
            continue;
        }
        SqlType t = v.type;
        if (v.kind == Kind::Str)
            t.length = -1;
        inner.vars[foldCase(name)] = {t, v};
    }
    bool failed = false;
    try {
        runStatements(parseBatch(text, m_session.quotedIdentifier), inner);
    } catch (const SqlError& e) { // a syntax error: nothing ran
        reportError(e, inner, 1);
        failed = true;
    } catch (const ScopeAbort& a) {
        if (a.batch)
            throw;
        failed = true;
    } catch (const ReturnSignal&) {
    }
    endProcedure(frame, failed);
}

} // namespace fondrest::tsql
