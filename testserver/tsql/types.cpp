// The type of an expression, worked out from its parts before any value is
// seen, as the server does: a column has the type of its expression whether
// its values are NULL or not, operators follow the rules of the values'
// arithmetic (value.cpp), and CASE, COALESCE and ISNULL take the type that
// data type precedence gives, to which their value is then converted. An
// untyped NULL (the literal) has no type of its own: it takes the other
// operand's, and is int where nothing else decides.
#include "tsql/executor_parts.h"

#include "tsql/stack_guard.h"

#include <algorithm>

namespace fondrest::tsql {

namespace {

using Type = std::optional<SqlType>;

constexpr int kMaxVarCharLength = 8000;
constexpr int kMaxNVarCharLength = 4000;
constexpr int kMoneyPrecision = 19;
constexpr int kMoneyScale = 4;

SqlType ofBase(SqlType::Base base, int length = -1)
{
    SqlType t;
    t.base = base;
    t.length = length;
    if (base == SqlType::Money) {
        t.precision = kMoneyPrecision;
        t.scale = kMoneyScale;
    }
    return t;
}

bool isText(const SqlType& t)
{
    return t.base == SqlType::Char || t.base == SqlType::VarChar || t.base == SqlType::NChar ||
           t.base == SqlType::NVarChar || t.base == SqlType::DateTime;
}

// An integer type carries the digits it widens to in decimal arithmetic.
SqlType normalized(SqlType t)
{
    if (!t.isInteger())
        return t;
    t.precision = Value::integer(0, t.base).type.precision;
    t.scale = 0;
    return t;
}

Decimal asDecimalType(const SqlType& t)
{
    if (t.base == SqlType::Money)
        return {0, kMoneyPrecision, kMoneyScale};
    if (t.base == SqlType::Decimal)
        return {0, t.precision, t.scale};
    return {0, t.precision, 0};
}

SqlType decimalOf(int precision, int scale)
{
    SqlType t = ofBase(SqlType::Decimal);
    t.precision = std::min(precision, kMaxPrecision);
    t.scale = std::min(scale, t.precision);
    return t;
}

// Data type precedence, highest first: datetime, decimal, money, the
// integers from bigint down to bit, then nvarchar, nchar, varchar, char.
int precedence(SqlType::Base b)
{
    switch (b) {
    case SqlType::DateTime: return 12;
    case SqlType::Decimal: return 11;
    case SqlType::Money: return 10;
    case SqlType::BigInt: return 9;
    case SqlType::Int: return 8;
    case SqlType::SmallInt: return 7;
    case SqlType::TinyInt: return 6;
    case SqlType::Bit: return 5;
    case SqlType::NVarChar: return 4;
    case SqlType::NChar: return 3;
    case SqlType::VarChar: return 2;
    case SqlType::Char: return 1;
    }
    return 0;
}

// The type of a + b (and the other operators), as arith() in value.cpp
// types its result: text meeting a number takes the number's type.
SqlType arithmeticType(char op, SqlType a, SqlType b)
{
    if (isText(a) && isText(b)) {
        const bool unicode = a.isUnicode() || b.isUnicode();
        const int most = unicode ? kMaxNVarCharLength : kMaxVarCharLength;
        const int length = a.length < 0 || b.length < 0 ? -1 : std::min(a.length + b.length, most);
        return ofBase(unicode ? SqlType::NVarChar : SqlType::VarChar, length);
    }
    if (isText(a))
        a = b;
    if (isText(b))
        b = a;
    if (a.base == SqlType::Decimal || b.base == SqlType::Decimal) {
        const Decimal r = resultType(op, asDecimalType(a), asDecimalType(b));
        return decimalOf(r.precision, r.scale);
    }
    if (a.base == SqlType::Money || b.base == SqlType::Money)
        return ofBase(SqlType::Money);
    return precedence(a.base) >= precedence(b.base) ? a : b;
}

// The type of CASE and COALESCE over values of types a and b: the one of
// higher precedence; two numbers as decimal wide enough for both; two
// texts as long as the longer.
SqlType unionType(const SqlType& a, const SqlType& b)
{
    const SqlType& high = precedence(a.base) >= precedence(b.base) ? a : b;
    const SqlType& low = &high == &a ? b : a;
    if (high.base == SqlType::Decimal && (low.isDecimal() || low.isInteger())) {
        const Decimal x = asDecimalType(a), y = asDecimalType(b);
        const int scale = std::max(x.scale, y.scale);
        return decimalOf(scale + std::max(x.precision - x.scale, y.precision - y.scale), scale);
    }
    if (isText(high) && isText(low) && high.base != SqlType::DateTime) {
        SqlType t = high;
        t.length = a.length < 0 || b.length < 0 ? -1 : std::max(a.length, b.length);
        return t;
    }
    return high;
}

Type unionOf(const Type& a, const Type& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return unionType(*a, *b);
}

} // namespace

// Worked out once a statement for the nodes that convert their value to
// it (CASE, COALESCE, ISNULL): the same for every row.
Type Executor::typeOf(const Expr& e, Frame& frame, const Scope* scope)
{
    const bool converts = e.op == Expr::Op::Case || e.op == Expr::Op::Func;
    if (!converts)
        return computeType(e, frame, scope);
    if (const auto it = m_types.find(&e); it != m_types.end())
        return it->second;
    const Type t = computeType(e, frame, scope);
    m_types.emplace(&e, t);
    return t;
}

// A value converted to the type of its expression.
Value Executor::asTypeOf(const Expr& e, Value v, Frame& frame, const Scope* scope)
{
    const Type t = typeOf(e, frame, scope);
    return t ? coerce(v, *t, Conversion::Assign) : v;
}

Type Executor::computeType(const Expr& e, Frame& frame, const Scope* scope)
{
    checkStack();
    using Op = Expr::Op;
    switch (e.op) {
    case Op::Literal:
        if (e.lit.kind == Kind::Str)
            return ofBase(e.lit.type.base, std::max<int>(1, static_cast<int>(utf8Length(e.lit.s))));
        return e.lit.type;
    case Op::NullLit:
        return std::nullopt;
    case Op::Column:
        return columnType(e, scope);
    case Op::Variable:
        if (const auto it = frame.vars.find(foldCase(e.name)); it != frame.vars.end())
            return normalized(it->second.first);
        return std::nullopt;
    case Op::Global: {
        const std::string n = foldCase(e.name);
        if (n == "@@version")
            return ofBase(SqlType::NVarChar, 300);
        if (n == "@@servername")
            return ofBase(SqlType::NVarChar, 128);
        return normalized(ofBase(SqlType::Int));
    }
    case Op::Negate:
        return computeType(*e.args[0], frame, scope);
    case Op::Arith: {
        const Type a = computeType(*e.args[0], frame, scope);
        const Type b = computeType(*e.args[1], frame, scope);
        if (!a || !b)
            return a ? a : b;
        return arithmeticType(e.sym[0], *a, *b);
    }
    case Op::Subquery:
        return subqueryType(*e.query, frame, scope);
    case Op::CountStar:
        return normalized(ofBase(SqlType::Int));
    case Op::Func:
        return functionType(e, frame, scope);
    case Op::Case: {
        Type t;
        const std::size_t whenEnd = e.args.size() - (e.hasElse ? 1 : 0);
        for (std::size_t i = 2; i < whenEnd; i += 2)
            t = unionOf(t, computeType(*e.args[i], frame, scope));
        if (e.hasElse)
            t = unionOf(t, computeType(*e.args.back(), frame, scope));
        return t;
    }
    default: // predicates
        return ofBase(SqlType::Bit);
    }
}

Type Executor::functionType(const Expr& e, Frame& frame, const Scope* scope)
{
    const std::string n = foldCase(e.name);
    auto arg = [&](std::size_t i) { return i < e.args.size() ? computeType(*e.args[i], frame, scope) : Type(); };
    if (e.hasElse && n == "cast")
        return e.castType;
    if (n == "isnull") {
        const Type first = arg(0);
        return first ? first : arg(1);
    }
    if (n == "coalesce") {
        Type t;
        for (std::size_t i = 0; i < e.args.size(); ++i)
            t = unionOf(t, arg(i));
        return t;
    }
    if (n == "count" || n == "object_id")
        return normalized(ofBase(SqlType::Int));
    if (n == "len") {
        const Type a = arg(0);
        return normalized(ofBase(a && a->length < 0 && isText(*a) ? SqlType::BigInt : SqlType::Int));
    }
    if (n == "sum" || n == "avg") {
        const Type a = arg(0);
        if (!a)
            return normalized(ofBase(SqlType::Int));
        if (a->base == SqlType::Decimal)
            return decimalOf(kMaxPrecision, n == "avg" ? std::max(a->scale, 6) : a->scale);
        if (a->isInteger() && a->base != SqlType::BigInt)
            return normalized(ofBase(SqlType::Int));
        return a;
    }
    if (n == "min" || n == "max" || n == "abs")
        return arg(0);
    if (n == "upper" || n == "lower" || n == "ltrim" || n == "rtrim") {
        const Type a = arg(0);
        if (!a || !isText(*a))
            return ofBase(SqlType::VarChar);
        const bool unicode = a->isUnicode();
        if (n == "ltrim" || n == "rtrim")
            return ofBase(unicode ? SqlType::NVarChar : SqlType::VarChar, a->length);
        return a->base == SqlType::DateTime ? ofBase(SqlType::VarChar) : a;
    }
    if (n == "getdate")
        return ofBase(SqlType::DateTime);
    if (n == "db_name")
        return ofBase(SqlType::NVarChar, 128);
    if (n == "nchar")
        return ofBase(SqlType::NChar, 1);
    return std::nullopt;
}

// The column's type, from the table of the innermost scope that has it (or
// that its qualifier names).
Type Executor::columnType(const Expr& e, const Scope* scope) const
{
    for (const Scope* s = scope; s; s = s->outer) {
        if (!s->table)
            continue;
        if (!e.qualifier.empty() && !equalsNoCase(e.qualifier, s->alias) && !equalsNoCase(e.qualifier, s->table->name))
            continue;
        if (const int idx = s->table->findColumn(e.name); idx >= 0)
            return normalized(s->table->columns[static_cast<std::size_t>(idx)].type);
    }
    return std::nullopt;
}

// A scalar subquery has the type of its one column.
Type Executor::subqueryType(const Select& q, Frame& frame, const Scope* scope)
{
    const TableDef* t = q.hasFrom ? findTable(q.from.name) : nullptr;
    if (q.items.empty() || (q.hasFrom && !t))
        return std::nullopt;
    const Scope own{t, q.from.alias.empty() ? t ? t->name : std::string() : q.from.alias, nullptr, scope};
    const SelectItem& item = q.items.front();
    if (!item.expr)
        return t && !t->columns.empty() ? Type(normalized(t->columns.front().type)) : std::nullopt;
    return computeType(*item.expr, frame, t ? &own : scope);
}

} // namespace fondrest::tsql
