// Values of the T-SQL subset and their types: integers of the four widths
// and bit, exact decimals and money (scaled integers, so sums of amounts
// never pick up binary rounding), strings in UTF-8, and the three-valued
// truth of predicates. Operators type their results as the server does
// (data type precedence, the decimal precision and scale rules) and fail
// where it fails (overflow, conversion).
#pragma once

#include "tsql/collation.h"
#include "tsql/decimal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fondrest::tsql {

struct SqlError {
    int number = 0;
    int cls = 16;
    int state = 1;
    std::string message;
    bool abortsBatch = false;
    bool abortsScope = false;
    int line = 0; // the line of the batch it refers to; 0: that of the statement that raised it
};

SqlError syntaxError(std::string_view near);

// A column, variable or parameter type. Lengths count characters; -1 is MAX.
struct SqlType {
    enum Base { Int, BigInt, SmallInt, TinyInt, Bit, Decimal, Money, Char, VarChar, NChar, NVarChar, DateTime };
    Base base = Int;
    int length = 1;
    int precision = 18;
    int scale = 0;

    bool isInteger() const { return base == Int || base == BigInt || base == SmallInt || base == TinyInt || base == Bit; }
    bool isDecimal() const { return base == Decimal || base == Money; }
    bool isUnicode() const { return base == NChar || base == NVarChar; }
    std::string name() const;
};

// Looks a type name up (int, decimal, nvarchar...); false when unknown.
bool typeFromName(std::string_view name, SqlType& out);

enum class Kind { Null, Int, Dec, Str, Bool };

struct Value {
    Kind kind = Kind::Null;
    Int128 n = 0; // Int, Bool: the value; Dec: the value times 10^type.scale
    // Int: its integer type; its precision is the digits it widens to in
    // decimal arithmetic (an integer constant: the digits it has). Dec:
    // decimal or money with precision and scale. Str: the string type.
    SqlType type;
    std::string s; // Str

    static Value null() { return {}; }
    static Value integer(std::int64_t v, SqlType::Base base = SqlType::Int);
    static Value decimal(Int128 scaled, int precision, int scale);
    static Value money(Int128 scaled);
    static Value str(std::string v, SqlType::Base base = SqlType::NVarChar);
    static Value boolean(bool v);

    bool isNull() const { return kind == Kind::Null; }
    std::int64_t asInt64() const { return static_cast<std::int64_t>(n); }
};

// A number as written in T-SQL text: an integer constant is int while it
// fits, else decimal, as is a number with a point (precision and scale from
// its digits: 1.50 is decimal(3,2)).
Value numberLiteral(std::string_view digits);

// Text form as the server converts to varchar (decimals keep their scale).
std::string toText(const Value& v);

Value add(const Value& a, const Value& b);
Value subtract(const Value& a, const Value& b);
Value multiply(const Value& a, const Value& b);
Value divide(const Value& a, const Value& b);
Value modulo(const Value& a, const Value& b);
Value negate(const Value& a);

// Three-way comparison of two non-NULL values: a string against a number is
// converted to the number's type first; strings compare by the collation.
int compare(const Value& a, const Value& b);

// How a value is converted to a type: into a column, where a string that
// does not fit is an error (8152), or into a variable, parameter or CAST,
// where it is cut to the length.
enum class Conversion { Store, Assign };

// The value converted to type t: 245, 8114 for text that is no number of
// that type, 8115 and 220 for overflow, 8152 for truncation (Store only).
// char and nchar are padded to their length; varchar and char keep only the
// characters of the code page, the others become '?'.
Value coerce(const Value& v, const SqlType& t, Conversion how = Conversion::Store);

// A decimal value at another scale (38 digits at most), rounded.
Value rescale(const Value& v, int scale);

} // namespace fondrest::tsql
