// Expressions, by kind. NULL follows three-valued logic; with ANSI_NULLS OFF
// a comparison with a variable or a NULL literal treats two NULLs as equal.
#include "tsql/executor_parts.h"

#include "tsql/stack_guard.h"

namespace fondrest::tsql {

namespace {

// Callers rule out NULL first: c is the sign of a three-way comparison, so 3 against 5 gives a
// negative c, which makes <, <= and <> true. A symbol not tested by name falls through to >=, so a
// new operator needs its own branch above the last line.
Value compareResult(const std::string& sym, int c)
{
    if (sym == "=")
        return Value::boolean(c == 0);
    if (sym == "<>")
        return Value::boolean(c != 0);
    if (sym == "<")
        return Value::boolean(c < 0);
    if (sym == ">")
        return Value::boolean(c > 0);
    if (sym == "<=")
        return Value::boolean(c <= 0);
    return Value::boolean(c >= 0);
}

} // namespace

// Walks the tree recursively, handing frame, scope and agg down unchanged, so an aggregate buried
// in arithmetic or a CASE still finds its rows. Subqueries get the scope but not agg: they can
// read the outer row, while their aggregates run over rows of their own.
Value Executor::eval(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    // Each level of nesting in an expression comes back through here, so the check has to precede
    // any descent.
    checkStack();
    using Op = Expr::Op;
    switch (e.op) {
    case Op::Literal: return e.lit;
    case Op::NullLit: return Value::null();
    case Op::Column: return columnValue(e, scope);
    case Op::Variable: return variableValue(e, frame);
    case Op::Global: return globalValue(e);
    case Op::Negate: return negate(eval(*e.args[0], frame, scope, agg));
    case Op::Not: {
        const Value v = eval(*e.args[0], frame, scope, agg);
        return v.isNull() ? v : Value::boolean(!truth(v));
    }
    case Op::Arith: return evalArith(e, frame, scope, agg);
    case Op::Compare: return evalCompare(e, frame, scope, agg);
    case Op::And: return evalAnd(e, frame, scope, agg);
    case Op::Or: return evalOr(e, frame, scope, agg);
    case Op::IsNull: {
        const bool isNull = eval(*e.args[0], frame, scope, agg).isNull();
        // The one test on NULL that gives true or false, never NULL.
        return Value::boolean(e.negated ? !isNull : isNull);
    }
    case Op::In: return evalIn(e, frame, scope, agg);
    case Op::Like: return evalLike(e, frame, scope, agg);
    case Op::Between: return evalBetween(e, frame, scope, agg);
    case Op::Subquery: return evalSubquery(e, frame, scope);
    // Only the presence of a row counts, so a subquery returning a single NULL still makes EXISTS
    // true.
    case Op::Exists: return Value::boolean(!query(*e.query, frame, scope).rows.empty());
    case Op::Func: return evalFunc(e, frame, scope, agg);
    case Op::CountStar: return evalAggregate(e, frame, scope, agg);
    case Op::Case: return evalCase(e, frame, scope, agg);
    }
    return Value::null();
}

// A column of the innermost row that has it (or that the qualifier names).
Value Executor::columnValue(const Expr& e, const Scope* scope)
{
    // An unqualified name counts as seen from the start, so a failed search for it ends in 207;
    // 4104 is kept for a qualifier that no scope with a row answers to.
    bool qualifierSeen = e.qualifier.empty();
    for (const Scope* s = scope; s; s = s->outer) {
        if (!s->table || !s->row)
            continue;
        if (!e.qualifier.empty()) {
            if (!equalsNoCase(e.qualifier, s->alias) && !equalsNoCase(e.qualifier, s->table->name))
                continue;
            qualifierSeen = true;
        }
        const int idx = s->table->findColumn(e.name);
        // When a scope lacks the column the search goes on outwards, even after its qualifier
        // matched. The innermost hit wins, so an inner column hides an outer one of the same name.
        if (idx >= 0)
            return (*s->row)[static_cast<std::size_t>(idx)];
    }
    if (!qualifierSeen)
        throw SqlError{4104, 16, 1, "The multi-part identifier \"" + e.qualifier + "." + e.name + "\" could not be bound."};
    throw invalidColumn(e.name);
}

Value Executor::variableValue(const Expr& e, Frame& frame) { return frame.variable(e.name).second; }

Value Executor::globalValue(const Expr& e)
{
    const std::string n = foldCase(e.name);
    if (n == "@@rowcount")
        return Value::integer(m_rowcount);
    // runOne updates this only after a statement has run, so an expression sees the outcome of the
    // statement before its own: after a failure, a first SELECT @@ERROR gives the number and a
    // second one gives 0.
    if (n == "@@error")
        return Value::integer(m_lastError);
    if (n == "@@trancount")
        return Value::integer(m_session.transaction.count());
    if (n == "@@spid")
        return Value::integer(51);
    if (n == "@@lock_timeout")
        return Value::integer(m_session.lockTimeoutMs);
    if (n == "@@version")
        return Value::str("Fondrest TDS test server (SQLite storage), not SQL Server");
    if (n == "@@servername")
        return Value::str(m_serverName);
    throw undeclaredVariable(e.name);
}

// Both operands are evaluated before the operator is looked at, and NULLs go to the arithmetic
// helpers as they are. Any symbol other than the four named is taken as modulo.
Value Executor::evalArith(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    const Value a = eval(*e.args[0], frame, scope, agg);
    const Value b = eval(*e.args[1], frame, scope, agg);
    switch (e.sym[0]) {
    case '+': return add(a, b);
    case '-': return subtract(a, b);
    case '*': return multiply(a, b);
    case '/': return divide(a, b);
    default: return modulo(a, b);
    }
}

Value Executor::evalCompare(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    const Value a = eval(*e.args[0], frame, scope, agg);
    const Value b = eval(*e.args[1], frame, scope, agg);
    if (!a.isNull() && !b.isNull())
        return compareResult(e.sym, compare(a, b));
    // A procedure keeps the setting stored with it, whatever the calling session has set since.
    const bool ansi = frame.inProc ? frame.ansiNulls : m_session.ansiNulls;
    auto plain = [](const Expr& x) { return x.op == Expr::Op::Variable || x.op == Expr::Op::NullLit; };
    // With the setting off, @x = NULL is true when @x is NULL, and a column holding 5 <> NULL is
    // true. Two columns that are both NULL still compare to NULL, and so do <, >, <= and >= with a
    // NULL on either side.
    if (!ansi && (plain(*e.args[0]) || plain(*e.args[1]))) {
        if (e.sym == "=")
            return Value::boolean(a.isNull() && b.isNull());
        if (e.sym == "<>")
            return Value::boolean(a.isNull() != b.isNull());
    }
    return Value::null();
}

Value Executor::evalAnd(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    const Value a = eval(*e.args[0], frame, scope, agg);
    // A false left side settles the result, so the right side is not run and cannot raise an
    // error. A NULL left side settles nothing: NULL AND false is false, so the right side must
    // still be evaluated.
    if (!a.isNull() && !truth(a))
        return Value::boolean(false);
    const Value b = eval(*e.args[1], frame, scope, agg);
    if (!b.isNull() && !truth(b))
        return Value::boolean(false);
    if (a.isNull() || b.isNull())
        return Value::null();
    return Value::boolean(true);
}

Value Executor::evalOr(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    const Value a = eval(*e.args[0], frame, scope, agg);
    // truth() is false for NULL, so a NULL left side goes on to the right side, where a true one
    // still wins.
    if (truth(a))
        return Value::boolean(true);
    const Value b = eval(*e.args[1], frame, scope, agg);
    if (truth(b))
        return Value::boolean(true);
    if (a.isNull() || b.isNull())
        return Value::null();
    return Value::boolean(false);
}

Value Executor::evalIn(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    const Value a = eval(*e.args[0], frame, scope, agg);
    // The whole list is evaluated before any comparison, so an error in a late item surfaces even
    // when an earlier item matches.
    std::vector<Value> list;
    if (e.query) {
        for (const auto& row : query(*e.query, frame, scope).rows)
            list.push_back(row.at(0));
    } else {
        for (std::size_t i = 1; i < e.args.size(); ++i)
            list.push_back(eval(*e.args[i], frame, scope, agg));
    }
    if (a.isNull())
        return Value::null();
    bool sawNull = false;
    for (const auto& v : list) {
        if (v.isNull()) {
            sawNull = true;
            continue;
        }
        // A match outweighs any NULL in the list: 2 IN (1, NULL, 2) is true. Without a match a
        // NULL leaves the answer open, so both 3 IN (1, NULL) and 3 NOT IN (1, NULL) give NULL.
        if (compare(a, v) == 0)
            return Value::boolean(!e.negated);
    }
    if (sawNull)
        return Value::null();
    return Value::boolean(e.negated);
}

Value Executor::evalLike(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    const Value a = eval(*e.args[0], frame, scope, agg);
    const Value p = eval(*e.args[1], frame, scope, agg);
    if (a.isNull() || p.isNull())
        return Value::null();
    const bool m = likeMatch(toText(a), toText(p));
    return Value::boolean(e.negated ? !m : m);
}

Value Executor::evalBetween(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    const Value a = eval(*e.args[0], frame, scope, agg);
    const Value lo = eval(*e.args[1], frame, scope, agg);
    const Value hi = eval(*e.args[2], frame, scope, agg);
    if (a.isNull() || lo.isNull() || hi.isNull())
        return Value::null();
    // Both ends are included, and the bounds are not swapped: 5 BETWEEN 1 AND 5 is true, 5 BETWEEN
    // 10 AND 1 is false.
    const bool in = compare(a, lo) >= 0 && compare(a, hi) <= 0;
    return Value::boolean(e.negated ? !in : in);
}

Value Executor::evalSubquery(const Expr& e, Frame& frame, const Scope* scope)
{
    const Result r = query(*e.query, frame, scope);
    // Checked before the rows, so a wrong column count fails even when the subquery returns
    // nothing. It also guarantees that the single value read below is there.
    if (r.columns.size() != 1)
        throw SqlError{116, 16, 1, "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."};
    if (r.rows.size() > 1)
        throw SqlError{512, 16, 1, "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= , >, >= or when the subquery is used as an expression."};
    return r.rows.empty() ? Value::null() : r.rows[0][0];
}

// CASE [operand] WHEN .. THEN .. ... [ELSE ..] END; args: the operand (or
// none), the WHEN and THEN pairs, the ELSE. The value is converted to the
// type of the whole (245 when a text is no number of it).
Value Executor::evalCase(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    // A null first argument marks the searched form, whose WHENs are conditions rather than
    // values. The operand is evaluated once, not for each WHEN.
    const bool simple = e.args[0] != nullptr;
    const Value operand = simple ? eval(*e.args[0], frame, scope, agg) : Value::null();
    // Leaves the ELSE out of the pairs. Two pairs with an ELSE make 6 args, so whenEnd is 5 and i
    // takes 1 and 3; without the ELSE there are 5 args and the same two steps.
    const std::size_t whenEnd = e.args.size() - (e.hasElse ? 1 : 0);
    for (std::size_t i = 1; i + 1 < whenEnd; i += 2) {
        const Value w = eval(*e.args[i], frame, scope, agg);
        // A NULL operand matches no WHEN, not even WHEN NULL, and goes to the ELSE.
        const bool hit = simple ? (!operand.isNull() && !w.isNull() && compare(operand, w) == 0) : truth(w);
        // Only the chosen THEN is evaluated, so a branch not taken cannot raise an error.
        if (hit)
            return asTypeOf(e, eval(*e.args[i + 1], frame, scope, agg), frame, scope);
    }
    return asTypeOf(e, e.hasElse ? eval(*e.args.back(), frame, scope, agg) : Value::null(), frame, scope);
}

} // namespace fondrest::tsql
