// Stored procedures (CREATE with deferred name resolution, EXEC with
// arguments by position or by name, OUTPUT parameters and the return
// status) and dynamic SQL (sp_executesql, EXEC ('...')).
#include "tsql/executor_parts.h"

#include "tsql/parser.h"

#include "codepage.h"

#include <algorithm>

namespace fondrest::tsql {

namespace {

constexpr int kMaxNesting = 32;
constexpr std::size_t kMaxCachedProcedures = 256;
// The status of a procedure that an error ended.
constexpr int kFailedStatus = -6;
// How much of a parameterized query error 8178 shows.
constexpr std::size_t kQueryShown = 64;

SqlError notOutput(const std::string& parameter)
{
    return {8162, 16, 2,
            "The formal parameter \"" + parameter +
                "\" was not declared as an OUTPUT parameter, but the actual parameter passed in requested output."};
}

// sp_executesql takes its statement and definitions as Unicode text only.
void needUnicode(const Value& v, const char* parameter, int state)
{
    if (!v.isNull() && !(v.kind == Kind::Str && v.type.isUnicode()))
        throw SqlError{214, 16, state,
                       std::string("Procedure expects parameter '") + parameter + "' of type 'ntext/nchar/nvarchar'."};
}

std::vector<ProcParam> definitionsOf(const Value& v)
{
    if (v.isNull())
        return {};
    try {
        return parseParameters(toText(v));
    } catch (SqlError& e) { // the call fails, not the batch around it
        e.abortsBatch = false;
        throw;
    }
}

// The SET options a procedure or dynamic SQL changes end with it, however
// it ends.
struct SettingsScope {
    SessionSettings& session;
    const bool ansiNulls = session.ansiNulls;
    const bool quotedIdentifier = session.quotedIdentifier;
    const bool noCount = session.noCount;
    const bool xactAbort = session.xactAbort;
    ~SettingsScope()
    {
        session.ansiNulls = ansiNulls;
        session.quotedIdentifier = quotedIdentifier;
        session.noCount = noCount;
        session.xactAbort = xactAbort;
    }
};

} // namespace

// The arguments of sp_executesql, checked as the server checks them:
// values by position take the declared names, every declared parameter
// needs a value, and output is only for those declared OUTPUT.
struct Executor::Dynamic {
    std::string statement;
    std::string definitions;
    std::vector<ProcParam> declared;
    NamedValues values;
    std::vector<bool> output; // per value: passed for output

    const ProcParam* parameter(const std::string& name) const
    {
        const auto it = std::find_if(declared.begin(), declared.end(),
                                     [&](const ProcParam& p) { return equalsNoCase(p.name, name); });
        return it == declared.end() ? nullptr : &*it;
    }

    void check()
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::string& name = values[i].first;
            if (name.empty() && i >= declared.size())
                throw SqlError{8144, 16, 2, "Procedure or function sp_executesql has too many arguments specified."};
            if (name.empty())
                name = declared[i].name;
            const ProcParam* p = parameter(name);
            if (!p)
                throw SqlError{8145, 16, 2, name + " is not a parameter for procedure sp_executesql."};
            if (output[i] && !p->output)
                throw notOutput(p->name);
        }
        for (const auto& p : declared) {
            const bool given = std::any_of(values.begin(), values.end(),
                                           [&](const auto& v) { return equalsNoCase(v.first, p.name); });
            if (!given) {
                std::string query = "(" + definitions + ")" + statement;
                const std::u16string units = fromUtf8(query);
                if (units.size() > kQueryShown)
                    query = toUtf8(units.substr(0, kQueryShown));
                throw SqlError{8178, 16, 1,
                               "The parameterized query '" + query + "' expects the parameter '" + p.name +
                                   "', which was not supplied."};
            }
        }
    }
};

void nameByPosition(NamedValues& values, const std::vector<ProcParam>& declared)
{
    for (std::size_t i = 0; i < values.size() && i < declared.size(); ++i)
        if (values[i].first.empty())
            values[i].first = declared[i].name;
}

// Binding checked the body when the batch was compiled.
void Executor::execCreateProc(const Stmt& s)
{
    writableDb();
    if (db().objectExists(s.name))
        throw SqlError{2714, 16, 3, "There is already an object named '" + s.name + "' in the database."};
    ProcDef p;
    p.name = s.name;
    p.text = s.procText;
    p.quotedIdentifier = m_session.quotedIdentifier;
    p.ansiNulls = m_session.ansiNulls;
    db().createProcedure(std::move(p));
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

// EXEC [@status =] proc args: the body is bound anew against the tables as
// they are (an error there ends the call), runs in a frame of its own, and
// gives back its OUTPUT parameters and its status (RETURN n; 0, or -6 when
// an error ended it).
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

    const SettingsScope settings{m_session};
    struct DropTemporary {
        Executor& ex;
        const Frame& frame;
        ~DropTemporary() { ex.dropTemporaryTables(frame); }
    } dropTemporary{*this, inner};
    const int tranCount = m_session.transaction.count();
    bool aborted = false;
    int status = 0;
    try {
        for (const auto& [name, type] : bindProcedure(*proc, db()))
            inner.vars.emplace(foldCase(name), std::make_pair(type, coerce(Value::null(), type)));
        runStatements(proc->body, inner);
    } catch (const SqlError& e) { // the body does not bind to the tables as they are now
        reportError(e, inner, e.line ? e.line : 1);
        aborted = true;
    } catch (const ScopeAbort& a) {
        if (a.batch)
            throw;
        aborted = true;
    } catch (const ReturnSignal& r) {
        status = r.status;
    }
    if (const int now = m_session.transaction.count(); now != tranCount)
        reportError({266, 16, 2,
                     "Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. "
                     "Previous count = " +
                         std::to_string(tranCount) + ", current count = " + std::to_string(now) + "."},
                    inner, 0);
    if (aborted)
        status = kFailedStatus;
    else
        returnOutputs(s, proc->params, inner, frame);
    if (!s.statusVar.empty()) {
        auto& [type, value] = frame.variable(s.statusVar);
        value = coerce(Value::integer(status), type, Conversion::Assign);
    }
    endProcedure(frame, status, aborted);
}

// The parameters of the procedure, from the call's arguments (evaluated in
// the caller's frame) or their defaults. An argument passed for OUTPUT
// must meet a parameter declared OUTPUT (8162).
void Executor::bindArguments(const Stmt& call, const Stmt& proc, const ProcDef& def, Frame& frame, Frame& inner)
{
    const auto& params = proc.params;
    std::vector<bool> given(params.size(), false);
    std::size_t position = 0;
    for (const auto& arg : call.args) {
        std::size_t idx = position;
        if (!arg.name.empty()) {
            idx = params.size();
            for (std::size_t k = 0; k < params.size(); ++k)
                if (equalsNoCase(params[k].name, arg.name))
                    idx = k;
            if (idx == params.size())
                throw SqlError{8145, 16, 2, arg.name + " is not a parameter for procedure " + def.name + "."};
        } else {
            ++position;
        }
        if (idx >= params.size())
            throw SqlError{8144, 16, 2, "Procedure or function " + def.name + " has too many arguments specified."};
        const ProcParam& p = params[idx];
        if (arg.output && !p.output)
            throw notOutput(p.name);
        const Value v = arg.value ? eval(*arg.value, frame, nullptr)
                                  : (p.defaultValue ? eval(*p.defaultValue, frame, nullptr) : Value::null());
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

// The values of the OUTPUT parameters into the variables passed for them.
void Executor::returnOutputs(const Stmt& call, const std::vector<ProcParam>& params, const Frame& inner, Frame& frame)
{
    std::size_t position = 0;
    for (const auto& arg : call.args) {
        const std::size_t idx = arg.name.empty() ? position++
                                                 : static_cast<std::size_t>(std::find_if(params.begin(), params.end(), [&](const ProcParam& p) {
                                                       return equalsNoCase(p.name, arg.name);
                                                   }) - params.begin());
        if (!arg.output || idx >= params.size())
            continue;
        auto& [type, value] = frame.variable(arg.value->name);
        value = coerce(inner.vars.at(foldCase(params[idx].name)).second, type, Conversion::Assign);
    }
}

// RETURN_STATUS and the DONE of a procedure or dynamic SQL.
void Executor::endProcedure(Frame& caller, int status, bool failed)
{
    m_out.returnStatus(status);
    m_out.done(caller.inProc ? tds::kDoneInProc : tds::kDoneProc,
               static_cast<std::uint16_t>(tds::kDoneMore | (failed ? tds::kDoneError : 0)), 0, 0);
}

// EXEC ('text'), and EXEC sp_executesql N'stmt' [, N'@p int [OUTPUT]', @p =
// value [OUTPUT]]: values bind by name or by position.
void Executor::execExecSql(const Stmt& s, Frame& frame)
{
    const Value text = eval(*s.expr, frame, nullptr);
    Dynamic call;
    call.statement = toText(text);
    if (!s.name.empty()) { // sp_executesql
        needUnicode(text, "@statement", 2);
        if (!s.args.empty()) {
            const Value definitions = s.args[0].value ? eval(*s.args[0].value, frame, nullptr) : Value::null();
            needUnicode(definitions, "@params", 3);
            call.definitions = toText(definitions);
            call.declared = definitionsOf(definitions);
        }
        for (std::size_t i = 1; i < s.args.size(); ++i) {
            const ExecArg& a = s.args[i];
            call.values.emplace_back(a.name, a.value ? eval(*a.value, frame, nullptr) : Value::null());
            call.output.push_back(a.output);
        }
        call.check();
    }
    Frame inner;
    const bool failed = execDynamic(call, inner);
    for (std::size_t i = 0; i < call.values.size() && !failed; ++i) {
        if (!call.output[i])
            continue;
        auto& [type, value] = frame.variable(s.args[i + 1].value->name);
        value = coerce(inner.vars.at(foldCase(call.values[i].first)).second, type, Conversion::Assign);
    }
    endProcedure(frame, failed ? kFailedStatus : 0, failed);
}

// Runs the statement as a batch of its own in the frame inner, the
// declared parameters its variables; true when it failed. Its temporary
// tables and SET options end with it.
bool Executor::execDynamic(const Dynamic& call, Frame& inner)
{
    const NestingLevel level = enterNestingLevel();
    inner.inProc = true;
    inner.ansiNulls = m_session.ansiNulls;
    for (const auto& [name, v] : call.values) {
        const ProcParam* p = call.parameter(name);
        inner.vars[foldCase(name)] = {p->type, coerce(v, p->type, Conversion::Assign)};
    }
    const SettingsScope settings{m_session};
    struct DropTemporary {
        Executor& ex;
        const Frame& frame;
        ~DropTemporary() { ex.dropTemporaryTables(frame); }
    } dropTemporary{*this, inner};
    bool failed = false;
    try {
        const auto stmts = parseBatch(call.statement, m_session.quotedIdentifier);
        compile(stmts, inner);
        runStatements(stmts, inner);
    } catch (const SqlError& e) { // it does not compile: nothing of it ran
        reportError(e, inner, e.line ? e.line : 1);
        failed = true;
    } catch (const ScopeAbort& a) {
        if (a.batch)
            throw;
        failed = true;
    } catch (const ReturnSignal&) {
    }
    return failed;
}

// sp_executesql as a remote procedure call: its output parameters go back
// to the client as RETURNVALUE tokens after the status, each with its
// place among the call's parameters (the statement and the definitions
// first).
void Executor::execRemoteExecuteSql(const Value& statement, const Value& definitions, NamedValues values,
                                    const std::vector<bool>& output)
{
    needUnicode(statement, "@statement", 2);
    needUnicode(definitions, "@params", 3);
    Dynamic call;
    call.statement = toText(statement);
    call.definitions = toText(definitions);
    call.declared = definitionsOf(definitions);
    call.values = std::move(values);
    call.output = output;
    call.output.resize(call.values.size());
    call.check();
    Frame inner;
    const bool failed = execDynamic(call, inner);
    m_out.returnStatus(failed ? kFailedStatus : 0);
    for (std::size_t i = 0; i < call.values.size(); ++i) {
        if (!call.output[i])
            continue;
        const ProcParam* p = call.parameter(call.values[i].first);
        const tds::ResultColumn type = resultColumn(p->name, p->type);
        m_out.returnValue(static_cast<std::uint16_t>(i + 2), p->name, type);
        writeCell(m_out, type, inner.vars.at(foldCase(p->name)).second);
    }
    m_out.done(tds::kDoneProc, static_cast<std::uint16_t>(tds::kDoneMore | (failed ? tds::kDoneError : 0)), 0, 0);
}

} // namespace fondrest::tsql
