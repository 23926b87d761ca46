// Variables, session settings, USE, DDL and control of flow.
#include "tsql/executor_parts.h"

#include "tsql/parser.h"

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

void Executor::execDeclare(const Stmt& s, Frame& frame)
{
    for (std::size_t i = 0; i < s.assigns.size(); ++i) {
        const auto& [name, init] = s.assigns[i];
        if (frame.vars.count(foldCase(name)))
            throw SqlError{134, 15, 1, "The variable name '" + name + "' has already been declared. Variable names must be unique within a query batch or stored procedure."};
        Value v = coerce(init ? eval(*init, frame, nullptr) : Value::null(), s.declTypes[i], Conversion::Assign);
        frame.vars[foldCase(name)] = {s.declTypes[i], v};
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
        const bool isOnOff = value == "on" || value == "off";
        if (o == "ansi_nulls" || o == "quoted_identifier") {
            if (!isOnOff)
                throw syntaxError(s.optionValue);
            (o == "ansi_nulls" ? m_session.ansiNulls : m_session.quotedIdentifier) = value == "on";
        }
        // every other option is accepted and has no effect here
    }
}

void Executor::execCreateTable(const Stmt& s)
{
    writableDb();
    if (db().objectExists(s.name))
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
    db().createTable(std::move(def));
}

void Executor::execDropTable(const Stmt& s)
{
    if (!db().table(s.name)) {
        if (s.ifExists)
            return;
        throw SqlError{3701, 11, 5, "Cannot drop the table '" + s.name + "', because it does not exist or you do not have permission."};
    }
    openTable(s.name, Access::Write);
    writableDb().dropTable(s.name);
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

void Executor::execIf(const Stmt& s, Frame& frame)
{
    if (truth(eval(*s.expr, frame, nullptr)))
        runStatement(*s.body[0], frame);
    else if (s.body.size() > 1)
        runStatement(*s.body[1], frame);
}

void Executor::execWhile(const Stmt& s, Frame& frame)
{
    int guard = 0;
    while (truth(eval(*s.expr, frame, nullptr))) {
        if (++guard > kMaxLoopIterations)
            throw SqlError{50000, 16, 1, "WHILE loop ran too long for the test server."};
        runStatement(*s.body[0], frame);
    }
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

void Executor::execBlock(const Stmt& s, Frame& frame)
{
    for (const auto& b : s.body)
        runStatement(*b, frame);
}

} // namespace fondrest::tsql
