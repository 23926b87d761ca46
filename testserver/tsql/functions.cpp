// Built-in functions and the aggregates over the whole result.
#include "tsql/executor_parts.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace fondrest::tsql {

namespace {

using Args = std::vector<Value>;

std::string trimmedRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

Value len(const Args& a)
{
    return Value::integer(static_cast<std::int64_t>(utf8Length(trimmedRight(toText(a[0])))));
}

SqlType::Base stringBase(const Value& v) { return v.kind == Kind::Str ? v.type.base : SqlType::VarChar; }

Value upper(const Args& a) { return Value::str(upperCase(toText(a[0])), stringBase(a[0])); }

Value lower(const Args& a) { return Value::str(lowerCase(toText(a[0])), stringBase(a[0])); }

Value ltrim(const Args& a)
{
    std::string s = toText(a[0]);
    const std::size_t b = s.find_first_not_of(' ');
    s.erase(0, b == std::string::npos ? s.size() : b);
    return Value::str(s, stringBase(a[0]) == SqlType::NVarChar || stringBase(a[0]) == SqlType::NChar ? SqlType::NVarChar : SqlType::VarChar);
}

Value rtrim(const Args& a)
{
    const SqlType::Base b = stringBase(a[0]);
    return Value::str(trimmedRight(toText(a[0])), b == SqlType::NVarChar || b == SqlType::NChar ? SqlType::NVarChar : SqlType::VarChar);
}

Value absolute(const Args& a) { return compare(a[0], Value::integer(0)) < 0 ? negate(a[0]) : a[0]; }

// The UTF-16 code unit n. A surrogate code unit on its own is kept in the
// three-byte form UTF-8 would give it, which the token writer sends as that
// unit: the one way a client can be sent a lone surrogate.
Value nchar(const Args& a)
{
    const Value v = coerce(a[0], SqlType{SqlType::Int}, Conversion::Assign);
    if (v.n < 0 || v.n > 0xFFFF)
        return Value::null();
    const auto u = static_cast<std::uint32_t>(v.asInt64());
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return Value::str(s);
}

Value getDate(const Args&)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S.000", &tm);
    return Value::str(buf);
}

// Functions of their arguments alone. A NULL argument gives NULL, except
// where nullIn is false.
struct Builtin {
    const char* name;
    std::size_t minArgs;
    std::size_t maxArgs;
    bool nullIn;
    Value (*fn)(const Args&);
};

constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

constexpr Builtin kBuiltins[] = {
    {"len", 1, 1, true, len},     {"upper", 1, 1, true, upper},      {"lower", 1, 1, true, lower},
    {"ltrim", 1, 1, true, ltrim}, {"rtrim", 1, 1, true, rtrim},      {"abs", 1, 1, true, absolute},
    {"getdate", 0, 0, false, getDate}, {"nchar", 1, 1, true, nchar},
};

// The functions evaluated by the executor itself, with their arguments.
struct Special {
    const char* name;
    std::size_t minArgs;
    std::size_t maxArgs;
};

constexpr Special kSpecials[] = {
    {"object_id", 1, 2}, {"isnull", 2, 2}, {"coalesce", 2, kAny}, {"db_name", 0, 1}, {"count", 1, 1},
    {"sum", 1, 1},       {"min", 1, 1},    {"max", 1, 1},         {"avg", 1, 1},
};

const Builtin* findBuiltin(std::string_view foldedName)
{
    for (const auto& b : kBuiltins)
        if (foldedName == b.name)
            return &b;
    return nullptr;
}

void needArgs(const Expr& e, std::size_t given, std::size_t lo, std::size_t hi)
{
    if (given < lo || given > hi)
        throw SqlError{174, 15, 1, "The " + e.name + " function requires " + std::to_string(lo) + " argument(s)."};
}

// The parts of 'X', 'dbo.X', '[dbo].[X]', 'db.dbo.X' or 'db..X', last first.
std::vector<std::string> nameParts(const std::string& s)
{
    std::vector<std::string> parts(1);
    char close = 0;
    for (char c : s) {
        if (close) {
            if (c == close)
                close = 0;
            else
                parts.back() += c;
        } else if (c == '[' || c == '"') {
            close = c == '[' ? ']' : '"';
        } else if (c == '.') {
            parts.emplace_back();
        } else if (c != ' ' || !parts.back().empty()) {
            parts.back() += c;
        }
    }
    for (auto& p : parts)
        while (!p.empty() && p.back() == ' ')
            p.pop_back();
    return {parts.rbegin(), parts.rend()};
}

// The sum's type: int for the narrower integers, decimal(38, s) for decimals.
Value widenedSum(const Value& v)
{
    if (v.kind == Kind::Int && v.type.base != SqlType::BigInt)
        return Value::integer(v.asInt64());
    if (v.kind == Kind::Dec && v.type.base == SqlType::Decimal)
        return Value::decimal(v.n, kMaxPrecision, v.type.scale);
    return v;
}

} // namespace

void checkCall(const Expr& e)
{
    const std::string n = foldCase(e.name);
    if (const Builtin* b = findBuiltin(n))
        return needArgs(e, e.args.size(), b->minArgs, b->maxArgs);
    for (const auto& sp : kSpecials)
        if (n == sp.name)
            return needArgs(e, e.args.size(), sp.minArgs, sp.maxArgs);
    throw SqlError{195, 15, 10, "'" + e.name + "' is not a recognized built-in function name."};
}

bool hasAggregate(const Expr* e)
{
    if (!e)
        return false;
    if (e->op == Expr::Op::CountStar)
        return true;
    if (e->op == Expr::Op::Func && isAggregateName(e->name))
        return true;
    if (e->op == Expr::Op::Subquery || e->op == Expr::Op::Exists)
        return false;
    return std::any_of(e->args.begin(), e->args.end(), [](const ExprP& a) { return hasAggregate(a.get()); });
}

bool isAggregateName(std::string_view n)
{
    return equalsNoCase(n, "COUNT") || equalsNoCase(n, "SUM") || equalsNoCase(n, "MIN") || equalsNoCase(n, "MAX") ||
           equalsNoCase(n, "AVG");
}

Value Executor::evalFunc(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    const std::string n = foldCase(e.name);
    if (isAggregateName(n))
        return evalAggregate(e, frame, scope, agg);
    if (n == "isnull" || n == "coalesce") { // the first value that is not NULL, of the type of the whole
        needArgs(e, e.args.size(), 2, n == "isnull" ? 2 : kAny);
        Value v;
        for (const auto& arg : e.args)
            if (!(v = eval(*arg, frame, scope, agg)).isNull())
                break;
        return asTypeOf(e, v, frame, scope);
    }
    Args a;
    for (const auto& arg : e.args)
        a.push_back(eval(*arg, frame, scope, agg));
    if (e.hasElse && n == "cast") {
        needArgs(e, a.size(), 1, 1);
        return coerce(a[0], e.castType, Conversion::Assign);
    }
    if (n == "object_id") {
        needArgs(e, a.size(), 1, 2);
        return objectId(a[0], a.size() > 1 ? a[1] : Value::null());
    }
    if (n == "db_name")
        return Value::str(db().name());
    if (const Builtin* b = findBuiltin(n)) {
        needArgs(e, a.size(), b->minArgs, b->maxArgs);
        if (b->nullIn && a[0].isNull())
            return a[0];
        return b->fn(a);
    }
    throw SqlError{195, 15, 10, "'" + e.name + "' is not a recognized built-in function name."};
}

Value Executor::evalAggregate(const Expr& e, Frame& frame, const Scope* scope, AggRows* agg)
{
    if (!agg)
        throw SqlError{147, 15, 1, "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a select list, and the column being aggregated is an outer reference."};
    if (e.op == Expr::Op::CountStar)
        return Value::integer(static_cast<std::int64_t>(agg->rows.size()));
    const std::string n = foldCase(e.name);
    if (e.args.size() != 1)
        throw SqlError{174, 15, 1, "The " + n + " function requires 1 argument(s)."};
    std::int64_t count = 0;
    Value acc = Value::null();
    for (const auto* row : agg->rows) {
        Scope s{agg->table, agg->alias, agg->table ? row : nullptr, scope};
        const Value v = eval(*e.args[0], frame, agg->table ? &s : scope);
        if (v.isNull())
            continue;
        ++count;
        if (n == "sum" || n == "avg")
            acc = acc.isNull() ? widenedSum(v) : widenedSum(add(acc, v));
        else if (acc.isNull())
            acc = v;
        else if ((n == "min" && compare(v, acc) < 0) || (n == "max" && compare(v, acc) > 0))
            acc = v;
    }
    if (n == "count")
        return Value::integer(count);
    if (n == "avg" && count > 0) {
        const Value mean = divide(acc, Value::integer(count));
        return acc.kind == Kind::Dec && acc.type.base == SqlType::Decimal ? rescale(mean, std::max(acc.type.scale, 6))
                                                                        : mean;
    }
    return acc;
}

// OBJECT_ID(name [, 'P' | 'U']): procedures and tables of the schema dbo
// (the one schema here), in the current database or in the one a
// three-part name gives; the session's temporary tables as tempdb..#name.
Value Executor::objectId(const Value& nameV, const Value& typeV)
{
    if (nameV.isNull())
        return Value::null();
    const std::vector<std::string> parts = nameParts(toText(nameV));
    if (parts.size() > 3 || parts[0].empty())
        return Value::null();
    if (parts.size() > 1 && !parts[1].empty() && !equalsNoCase(parts[1], "dbo"))
        return Value::null();
    const std::string& name = parts[0];
    Database* target = &db();
    if (parts.size() == 3 && equalsNoCase(parts[2], "tempdb")) // the session's #tables
        target = isTemporaryName(name) ? temporaryDb(false) : nullptr;
    else if (parts.size() == 3)
        target = m_catalog.find(parts[2]);
    else if (isTemporaryName(name)) // named without tempdb: looked for in the current database
        target = nullptr;
    if (!target)
        return Value::null();
    std::string type = typeV.isNull() ? std::string() : foldCase(toText(typeV));
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    if (type.empty() || type == "p") {
        if (const ProcDef* p = target->procedure(name))
            return Value::integer(p->id * 1000 + 7);
    }
    if (type.empty() || type == "u") {
        if (const TableDef* t = target->table(name)) // temporary tables have negative ids, as on the server
            return Value::integer((t->id * 1000 + 3) * (target == temporaryDb(false) ? -1 : 1));
    }
    return Value::null();
}

} // namespace fondrest::tsql
