// Variables, session settings, USE, DDL and control of flow.
#include "tsql/executor_parts.h"

#include "tsql/parser.h"

#include <algorithm>

namespace fondrest::tsql {

namespace {

constexpr int kMaxLoopIterations = 100000;

} // namespace

void Executor::execSetVar(const Stmt& s, Frame& frame)
{
    const auto& [name, e] = s.assigns.front();
    auto& [type, value] = frame.variable(name);
    value = coerce(eval(*e, frame, nullptr), type, Conversion::Assign);
}

// The variables exist from the start of the batch (declared when it was
// bound, NULL until given a value); DECLARE gives those with a value theirs.
void Executor::execDeclare(const Stmt& s, Frame& frame)
{
    for (std::size_t i = 0; i < s.assigns.size(); ++i) {
        const auto& [name, init] = s.assigns[i];
        if (!init)
            continue;
        auto& [type, value] = frame.variable(name);
        value = coerce(eval(*init, frame, nullptr), type, Conversion::Assign);
    }
}

void Executor::execUse(const std::string& name)
{
    Database* d = m_catalog.find(name);
    if (!d)
        throw SqlError{911, 16, 1, "Database '" + name + "' does not exist. Make sure that the name is entered correctly."};
    const std::string old = m_session.database;
    m_session.database = d->name();
    m_out.envChange(tds::kEnvDatabase, d->name(), old);
    m_out.message(false, 5701, 2, 0, "Changed database context to '" + d->name() + "'.", m_serverName, {}, 1);
}

namespace {

// The SET options of the server. Those this server acts on; those it
// accepts with the values that ask for what it does anyway (ARITHABORT has
// no effect while ANSI_WARNINGS is on, DEADLOCK_PRIORITY none without
// deadlocks, a TEXTSIZE none that cuts no text the server sends); and those
// it refuses whatever the value, as they would change what it does. Any
// other name is no SET option.
struct SetOption {
    const char* name;
    const char* accepted; // values separated by '|'; "*": any; "": none
};

constexpr SetOption kSetOptions[] = {
    {"ansi_nulls", "on|off"},        {"quoted_identifier", "on|off"},   {"nocount", "on|off"},
    {"xact_abort", "on|off"},        {"lock_timeout", "*"},             {"arithabort", "on|off"},
    {"ansi_warnings", "on"},         {"ansi_padding", "on"},            {"ansi_null_dflt_on", "on"},
    {"ansi_null_dflt_off", "off"},   {"concat_null_yields_null", "on"}, {"numeric_roundabort", "off"},
    {"cursor_close_on_commit", "off"}, {"implicit_transactions", "off"}, {"arithignore", "off"},
    {"language", "us_english"},      {"dateformat", "mdy"},             {"datefirst", "7"},
    {"textsize", ""},                {"rowcount", "0"},                 {"noexec", "off"},
    {"parseonly", "off"},            {"fmtonly", "off"},                {"forceplan", "off"},
    {"showplan_all", "off"},         {"showplan_text", "off"},          {"showplan_xml", "off"},
    {"fips_flagger", "off"},         {"remote_proc_transactions", "off"}, {"query_governor_cost_limit", "0"},
    {"deadlock_priority", "*"},      {"transaction", "read committed"}, {"ansi_defaults", ""},
    {"context_info", ""},            {"identity_insert", ""},           {"offsets", ""},
    {"statistics", ""},
};

// The longest text the server sends, in bytes: a smaller TEXTSIZE would cut it.
constexpr long long kSmallestTextSize = 8000;

bool accepts(const SetOption& o, const std::string& value)
{
    if (std::string_view(o.name) == "textsize")
        return !value.empty() && value.size() <= 10 && value.find_first_not_of("0123456789") == std::string::npos &&
               std::stoll(value) >= kSmallestTextSize;
    const std::string_view accepted = o.accepted;
    if (accepted == "*")
        return true;
    for (std::size_t from = 0; from < accepted.size();) {
        const std::size_t to = std::min(accepted.find('|', from), accepted.size());
        if (accepted.substr(from, to - from) == value)
            return true;
        from = to + 1;
    }
    return false;
}

} // namespace

void checkSetOption(const Stmt& s)
{
    std::vector<std::string> options{s.option};
    options.insert(options.end(), s.columns.begin(), s.columns.end());
    const std::string value = foldCase(s.optionValue);
    for (const auto& name : options) {
        const std::string folded = foldCase(name);
        const auto* o = std::find_if(std::begin(kSetOptions), std::end(kSetOptions),
                                     [&](const SetOption& k) { return folded == k.name; });
        if (o == std::end(kSetOptions)) {
            const bool onOff = value == "on" || value == "off";
            SqlError e{195, 15, onOff ? 5 : 7, "'" + name + "' is not a recognized SET option."};
            e.abortsBatch = true;
            throw e;
        }
        const std::string_view accepted = o->accepted;
        const bool onOff = accepted == "on|off" || accepted == "on" || accepted == "off";
        if (onOff && value != "on" && value != "off")
            throw syntaxError(s.optionValue);
        if (!accepts(*o, value)) {
            const std::string shown = folded == "transaction" ? "TRANSACTION ISOLATION LEVEL " : name + " ";
            SqlError e = notSupported(upperCase(shown + s.optionValue));
            e.abortsBatch = true;
            throw e;
        }
    }
}

void Executor::execSetOption(const Stmt& s)
{
    std::vector<std::string> options{s.option};
    options.insert(options.end(), s.columns.begin(), s.columns.end());
    const std::string value = foldCase(s.optionValue);
    for (const auto& opt : options) {
        const std::string o = foldCase(opt);
        if (o == "lock_timeout") {
            try {
                m_session.lockTimeoutMs = std::stoll(s.optionValue);
            } catch (...) {
                throw syntaxError(s.optionValue);
            }
            continue;
        }
        bool* flag = o == "ansi_nulls"          ? &m_session.ansiNulls
                     : o == "quoted_identifier" ? &m_session.quotedIdentifier
                     : o == "nocount"           ? &m_session.noCount
                     : o == "xact_abort"        ? &m_session.xactAbort
                                                : nullptr;
        if (flag)
            *flag = value == "on";
        // the other options accepted ask for what the server does anyway
    }
}

void Executor::execCreateTable(const Stmt& s, Frame& frame)
{
    Database& d = writableDb(dbOf(s.name));
    if (d.objectExists(s.name))
        throw SqlError{2714, 16, 6, "There is already an object named '" + s.name + "' in the database."};
    TableDef def;
    def.name = s.name;
    for (const auto& c : s.columnDefs) {
        if (def.findColumn(c.name) >= 0)
            throw SqlError{2705, 16, 3, "Column names in each table must be unique. Column name '" + c.name + "' in table '" + s.name + "' is specified more than once."};
        if (c.hasDefault)
            parseExpression(c.defaultText, true); // refuse a default that cannot be read back
        def.columns.push_back(c);
    }
    d.createTable(std::move(def));
    if (isTemporaryName(s.name) && frame.inProc)
        frame.temporaryTables.push_back(s.name);
}

void Executor::execDropTable(const Stmt& s)
{
    if (!findTable(s.name)) {
        if (s.ifExists)
            return;
        throw SqlError{3701, 11, 5, "Cannot drop the table '" + s.name + "', because it does not exist or you do not have permission."};
    }
    openTable(s.name, Access::Write);
    writableDb(dbOf(s.name)).dropTable(s.name);
}

// The temporary tables a procedure or dynamic SQL created and did not drop
// go when it ends, however it ends.
void Executor::dropTemporaryTables(const Frame& frame)
{
    Database* temp = temporaryDb(false);
    if (!temp)
        return;
    for (const auto& name : frame.temporaryTables) {
        try {
            if (temp->table(name))
                writableDb(*temp).dropTable(name);
        } catch (const SqlError&) { // the storage fails: the table goes with the session
        }
    }
}

void Executor::execDropProc(const Stmt& s)
{
    if (!db().procedure(s.name)) {
        if (s.ifExists)
            return;
        throw SqlError{3701, 11, 5, "Cannot drop the procedure '" + s.name + "', because it does not exist or you do not have permission."};
    }
    writableDb().dropProcedure(s.name);
}

void Executor::execPrint(const Stmt& s, Frame& frame)
{
    const Value v = eval(*s.expr, frame, nullptr);
    m_out.message(false, 0, 1, 0, toText(v), m_serverName, frame.procName, s.line);
}

// The condition is a statement of its own for @@ERROR; the branch taken
// runs as a statement of the batch.
void Executor::execIf(const Stmt& s, Frame& frame)
{
    const bool holds = truth(eval(*s.expr, frame, nullptr));
    m_lastError = 0;
    if (holds)
        runOne(*s.body[0], frame);
    else if (s.body.size() > 1)
        runOne(*s.body[1], frame);
}

void Executor::execWhile(const Stmt& s, Frame& frame)
{
    int guard = 0;
    while (truth(eval(*s.expr, frame, nullptr))) {
        m_lastError = 0;
        if (++guard > kMaxLoopIterations)
            throw SqlError{50000, 16, 1, "WHILE loop ran too long for the test server."};
        runOne(*s.body[0], frame);
    }
    m_lastError = 0;
}

// BEGIN, COMMIT, ROLLBACK and SAVE TRANSACTION; the client hears of a
// transaction that begins or ends (ENVCHANGE).
void Executor::execTransaction(const std::string& verb, const std::string& name)
{
    SessionTransaction& tran = m_session.transaction;
    const std::uint64_t descriptor = tran.descriptor();
    if (verb == "begin") {
        if (tran.begin(name))
            m_out.envTransaction(tds::kEnvBeginTransaction, tran.descriptor());
    } else if (verb == "commit") {
        if (tran.commit())
            m_out.envTransaction(tds::kEnvCommitTransaction, descriptor);
    } else if (verb == "rollback") {
        if (tran.rollback(name))
            m_out.envTransaction(tds::kEnvRollbackTransaction, descriptor);
    } else {
        tran.save(name);
    }
}

void Executor::execBlock(const Stmt& s, Frame& frame) { runStatements(s.body, frame); }

} // namespace fondrest::tsql
