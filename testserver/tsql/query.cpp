// The rows of a SELECT: one table at most, WHERE, aggregates over the whole
// result, ORDER BY, DISTINCT and TOP.
#include "tsql/executor_parts.h"

#include "tsql/stack_guard.h"

#include <algorithm>
#include <numeric>

namespace fondrest::tsql {

// A column of the result: an expression, or a column of the table for *.
struct Executor::Item {
    const Expr* expr = nullptr;
    int column = -1; // the table column it shows, if it is one
    std::string name;
};

namespace {

// NULL sorts first.
int compareForOrder(const Value& x, const Value& y)
{
    if (x.isNull() || y.isNull())
        return x.isNull() == y.isNull() ? 0 : (x.isNull() ? -1 : 1);
    return compare(x, y);
}

void sortRows(const Select& q, std::vector<std::vector<Value>>& rows, const std::vector<std::vector<Value>>& keys)
{
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < q.orderBy.size(); ++k) {
            int c = compareForOrder(keys[a][k], keys[b][k]);
            if (q.orderBy[k].descending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    std::vector<std::vector<Value>> sorted;
    for (auto i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

bool sameRow(const std::vector<Value>& a, const std::vector<Value>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].isNull() != b[i].isNull())
            return false;
        if (!a[i].isNull() && compare(a[i], b[i]) != 0)
            return false;
    }
    return true;
}

void removeDuplicates(std::vector<std::vector<Value>>& rows)
{
    std::vector<std::vector<Value>> unique;
    for (auto& r : rows) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const auto& u) { return sameRow(r, u); });
        if (!seen)
            unique.push_back(std::move(r));
    }
    rows = std::move(unique);
}

} // namespace

Result Executor::query(const Select& q, Frame& frame, const Scope* outer)
{
    checkStack();
    const TableDef* t = q.hasFrom ? &openTable(q.from.name) : nullptr;
    const auto stored = t ? dbOf(q.from.name).scan(*t) : nullptr;
    const std::string alias = q.from.alias.empty() ? (t ? t->name : std::string()) : q.from.alias;
    const std::vector<Item> items = selectItems(q, t, alias);
    const bool aggregate =
        std::any_of(q.items.begin(), q.items.end(), [](const SelectItem& it) { return hasAggregate(it.expr.get()); });
    const auto matching = matchingRows(q, t, alias, stored.get(), frame, outer);

    Result res;
    if (aggregate) {
        AggRows agg{t, alias, matching};
        std::vector<Value> row;
        for (const auto& it : items) {
            if (!it.expr) // a column of * beside an aggregate
                throw SqlError{8120, 16, 1, "Column '" + alias + "." + it.name + "' is invalid in the select list because it is not contained in either an aggregate function or the GROUP BY clause."};
            row.push_back(eval(*it.expr, frame, outer, &agg));
        }
        res.rows.push_back(std::move(row));
    } else {
        std::vector<std::vector<Value>> keys;
        for (const auto* values : matching) {
            Scope scope{t, alias, t ? values : nullptr, outer};
            const Scope* sc = t ? &scope : outer;
            std::vector<Value> row;
            row.reserve(items.size());
            for (const auto& it : items)
                row.push_back(it.expr ? eval(*it.expr, frame, sc) : (*values)[static_cast<std::size_t>(it.column)]);
            if (!q.orderBy.empty())
                keys.push_back(sortKeys(q, items, row, frame, sc));
            res.rows.push_back(std::move(row));
        }
        if (!q.orderBy.empty())
            sortRows(q, res.rows, keys);
    }
    if (q.distinct)
        removeDuplicates(res.rows);
    applyTop(q, res, frame, outer);
    // Each column has the type of its expression, whatever values it holds.
    const Scope tables{t, alias, nullptr, outer};
    for (const auto& item : items) {
        const std::optional<SqlType> type = item.column >= 0 && t
                                                ? t->columns[static_cast<std::size_t>(item.column)].type
                                                : typeOf(*item.expr, frame, t ? &tables : outer);
        res.columns.push_back(resultColumn(item.name, type));
    }
    return res;
}

// The select list with * and T.* expanded to the table's columns.
std::vector<Executor::Item> Executor::selectItems(const Select& q, const TableDef* t, const std::string& alias)
{
    std::vector<Item> items;
    for (const auto& it : q.items) {
        if (!it.expr) {
            if (!t)
                throw SqlError{263, 16, 1, "Must specify table to select from."};
            if (!it.starQualifier.empty() && !equalsNoCase(it.starQualifier, alias) && !equalsNoCase(it.starQualifier, t->name))
                throw SqlError{107, 15, 1, "The column prefix '" + it.starQualifier + "' does not match with a table name or alias name used in the query."};
            for (std::size_t c = 0; c < t->columns.size(); ++c)
                items.push_back({nullptr, static_cast<int>(c), t->columns[c].name});
            continue;
        }
        Item item;
        item.expr = it.expr.get();
        item.name = it.alias;
        const Expr& e = *it.expr;
        if (e.op == Expr::Op::Column && t && (e.qualifier.empty() || equalsNoCase(e.qualifier, alias))) {
            item.column = t->findColumn(e.name);
            if (item.name.empty() && item.column >= 0)
                item.name = t->columns[static_cast<std::size_t>(item.column)].name;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The rows of the table that pass WHERE; without a table, one empty row
// when WHERE holds.
std::vector<const std::vector<Value>*> Executor::matchingRows(const Select& q, const TableDef* t,
                                                              const std::string& alias,
                                                              const std::vector<StoredRow>* stored, Frame& frame,
                                                              const Scope* outer)
{
    static const std::vector<Value> kNoRow;
    std::vector<const std::vector<Value>*> matching;
    if (!t) {
        if (!q.where || truth(eval(*q.where, frame, outer)))
            matching.push_back(&kNoRow);
        return matching;
    }
    for (const auto& r : *stored) {
        Scope scope{t, alias, &r.values, outer};
        if (q.where && !truth(eval(*q.where, frame, &scope)))
            continue;
        matching.push_back(&r.values);
    }
    return matching;
}

// The ORDER BY values of one row: by position (ORDER BY 2), by a select
// list alias, or by an expression on the row.
std::vector<Value> Executor::sortKeys(const Select& q, const std::vector<Item>& items, const std::vector<Value>& row,
                                      Frame& frame, const Scope* scope)
{
    std::vector<Value> keys;
    for (const auto& o : q.orderBy) {
        const Expr& e = *o.expr;
        if (e.op == Expr::Op::Literal && e.lit.kind == Kind::Int && e.lit.n >= 1 &&
            static_cast<std::size_t>(e.lit.n) <= row.size()) {
            keys.push_back(row[static_cast<std::size_t>(e.lit.n - 1)]);
            continue;
        }
        bool byAlias = false;
        if (e.op == Expr::Op::Column && e.qualifier.empty()) {
            for (std::size_t k = 0; k < q.items.size() && k < items.size(); ++k) {
                if (!q.items[k].alias.empty() && equalsNoCase(q.items[k].alias, e.name)) {
                    keys.push_back(row[k]);
                    byAlias = true;
                    break;
                }
            }
        }
        if (!byAlias)
            keys.push_back(eval(e, frame, scope));
    }
    return keys;
}

void Executor::applyTop(const Select& q, Result& res, Frame& frame, const Scope* outer)
{
    if (!q.top)
        return;
    const Value n = eval(*q.top, frame, outer);
    if (!n.isNull() && n.n >= 0 && static_cast<std::size_t>(n.n) < res.rows.size())
        res.rows.resize(static_cast<std::size_t>(n.n));
}

} // namespace fondrest::tsql
