// INSERT, UPDATE, DELETE and SELECT statements. Each computes every row it
// changes before it writes any, so that a statement that fails changes
// nothing.
#include "tsql/executor_parts.h"

#include "tsql/parser.h"

#include <algorithm>

namespace fondrest::tsql {

namespace {

SqlError nullNotAllowed(const ColumnDef& c, const std::string& db, const TableDef& t, const char* statement)
{
    return {515, 16, 2,
            "Cannot insert the value NULL into column '" + c.name + "', table '" + db + ".dbo." + t.name +
                "'; column does not allow nulls. " + statement + " fails."};
}

} // namespace

void Executor::execInsert(const Stmt& s, Frame& frame)
{
    const TableDef& t = openTable(s.name, Access::Write);
    Database& d = dbOf(s.name);
    const std::vector<int> targets = insertTargets(s, t);
    const std::vector<std::vector<Value>> sources = insertSources(s, frame);
    std::int64_t identity = lastIdentity(d, t);
    std::vector<std::vector<Value>> rows;
    for (const auto& src : sources)
        rows.push_back(insertRow(t, targets, src, identity, frame));
    writableDb(d);
    StatementChanges tx(d);
    for (const auto& r : rows)
        d.insert(t, r);
    tx.commit();
    m_rowcount = static_cast<std::int64_t>(rows.size());
    done(frame, tds::kDoneCount, kCmdInsert, rows.size());
}

// The positions of the columns named (by default every column but the identity).
std::vector<int> Executor::insertTargets(const Stmt& s, const TableDef& t)
{
    std::vector<int> targets;
    if (s.columns.empty()) {
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            if (!t.columns[i].identity)
                targets.push_back(static_cast<int>(i));
        return targets;
    }
    for (const auto& c : s.columns) {
        const int idx = t.findColumn(c);
        if (idx < 0)
            throw invalidColumn(c);
        if (std::find(targets.begin(), targets.end(), idx) != targets.end())
            throw SqlError{264, 16, 1, "The column name '" + c + "' is specified more than once in the SET clause or column list of an INSERT."};
        targets.push_back(idx);
    }
    return targets;
}

// The values of VALUES rows (DEFAULT as NULL) or the rows of INSERT ... SELECT.
std::vector<std::vector<Value>> Executor::insertSources(const Stmt& s, Frame& frame)
{
    if (s.insertSelect)
        return query(*s.insertSelect, frame, nullptr).rows;
    std::vector<std::vector<Value>> sources;
    for (const auto& row : s.rows) {
        std::vector<Value> vals;
        for (const auto& e : row) {
            const bool isDefault = e->op == Expr::Op::Column && equalsNoCase(e->name, "DEFAULT");
            vals.push_back(isDefault ? Value::null() : eval(*e, frame, nullptr));
        }
        sources.push_back(std::move(vals));
    }
    return sources;
}

std::int64_t Executor::lastIdentity(Database& d, const TableDef& t)
{
    std::int64_t last = 0;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (!t.columns[i].identity)
            continue;
        for (const auto& r : *d.scan(t))
            last = std::max(last, r.values[i].asInt64());
    }
    return last;
}

// The stored row for one source row: its values in the target columns
// (as many as there are, which binding saw to), the next identity,
// defaults elsewhere.
std::vector<Value> Executor::insertRow(const TableDef& t, const std::vector<int>& targets,
                                       const std::vector<Value>& src, std::int64_t& identity, Frame& frame)
{
    std::vector<Value> values(t.columns.size());
    std::vector<bool> set(t.columns.size(), false);
    for (std::size_t k = 0; k < src.size() && k < targets.size(); ++k) {
        const auto idx = static_cast<std::size_t>(targets[k]);
        values[idx] = coerce(src[k], t.columns[idx].type);
        set[idx] = true;
    }
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnDef& c = t.columns[i];
        if (!set[i])
            values[i] = c.identity ? Value::integer(++identity) : coerce(defaultValue(c, frame), c.type);
        if (values[i].isNull() && !c.nullable)
            throw nullNotAllowed(c, dbOf(t.name).name(), t, "INSERT");
    }
    return values;
}

Value Executor::defaultValue(const ColumnDef& c, Frame& frame)
{
    if (!c.hasDefault)
        return Value::null();
    const auto e = parseExpression(c.defaultText, true);
    return eval(*e, frame, nullptr);
}

void Executor::execUpdate(const Stmt& s, Frame& frame)
{
    const TableDef& t = openTable(s.name, Access::Write);
    std::vector<std::size_t> targets;
    for (const auto& [col, e] : s.assigns) {
        const int idx = t.findColumn(col);
        if (idx < 0)
            throw invalidColumn(col);
        targets.push_back(static_cast<std::size_t>(idx));
    }
    Database& d = dbOf(s.name);
    const auto stored = d.scan(t);
    std::vector<std::pair<std::int64_t, std::vector<Value>>> changes;
    for (const auto& r : *stored) {
        Scope scope{&t, t.name, &r.values, nullptr};
        if (s.where && !truth(eval(*s.where, frame, &scope)))
            continue;
        std::vector<Value> values = r.values;
        for (std::size_t k = 0; k < s.assigns.size(); ++k) {
            const ColumnDef& c = t.columns[targets[k]];
            values[targets[k]] = coerce(eval(*s.assigns[k].second, frame, &scope), c.type);
            if (values[targets[k]].isNull() && !c.nullable)
                throw nullNotAllowed(c, d.name(), t, "UPDATE");
        }
        changes.emplace_back(r.rowid, std::move(values));
    }
    writableDb(d);
    StatementChanges tx(d);
    for (const auto& [rowid, values] : changes)
        d.update(t, rowid, values);
    tx.commit();
    m_rowcount = static_cast<std::int64_t>(changes.size());
    done(frame, tds::kDoneCount, kCmdUpdate, changes.size());
}

void Executor::execDelete(const Stmt& s, Frame& frame)
{
    const TableDef& t = openTable(s.name, Access::Write);
    Database& d = dbOf(s.name);
    const auto stored = d.scan(t);
    std::vector<std::int64_t> victims;
    for (const auto& r : *stored) {
        Scope scope{&t, t.name, &r.values, nullptr};
        if (s.where && !truth(eval(*s.where, frame, &scope)))
            continue;
        victims.push_back(r.rowid);
    }
    writableDb(d);
    StatementChanges tx(d);
    for (auto id : victims)
        d.remove(t, id);
    tx.commit();
    m_rowcount = static_cast<std::int64_t>(victims.size());
    done(frame, tds::kDoneCount, kCmdDelete, victims.size());
}

// SELECT: a result set, or with SELECT @v = ... assignments from each row in turn.
void Executor::execSelect(const Stmt& s, Frame& frame)
{
    const Select& q = *s.select;
    const bool assigns = !q.items.empty() && !q.items.front().varTarget.empty();
    const Result r = query(q, frame, nullptr);
    if (!assigns) {
        writeResult(m_out, r);
        m_rowcount = static_cast<std::int64_t>(r.rows.size());
        done(frame, tds::kDoneCount, kCmdSelect, r.rows.size());
        return;
    }
    for (const auto& row : r.rows) {
        for (std::size_t i = 0; i < q.items.size(); ++i) {
            auto& [type, value] = frame.variable(q.items[i].varTarget);
            value = coerce(row[i], type, Conversion::Assign);
        }
    }
    m_rowcount = static_cast<std::int64_t>(r.rows.size());
}

} // namespace fondrest::tsql
