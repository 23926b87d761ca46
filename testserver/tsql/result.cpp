#include "tsql/result.h"

#include "codepage.h"

#include <algorithm>

namespace fondrest::tsql {

namespace {

constexpr int kDateTimeChars = 30;

int clampedLength(int length, std::size_t most)
{
    return length < 0 || static_cast<std::size_t>(length) > most ? static_cast<int>(most) : std::max(1, length);
}

// The length a text value takes in its column: UTF-16 units, or bytes of
// Windows-1251.
int textLength(const tds::ResultColumn& c, const Value& v)
{
    const std::string s = toText(v);
    return static_cast<int>(c.type == tds::ResultColumn::VarChar ? toAnsi(fromUtf8(s)).size() : fromUtf8(s).size());
}

} // namespace

void writeCell(tds::TokenWriter& out, const tds::ResultColumn& c, const Value& v)
{
    if (v.isNull()) {
        out.nullCell(c);
        return;
    }
    switch (c.type) {
    case tds::ResultColumn::Int:
    case tds::ResultColumn::BigInt:
        out.integerCell(c, coerce(v, SqlType{SqlType::BigInt, 1, 18, 0}).asInt64());
        break;
    case tds::ResultColumn::Decimal:
        out.decimalCell(rescale(v, c.scale).n);
        break;
    case tds::ResultColumn::NVarChar:
    case tds::ResultColumn::VarChar:
        out.textCell(c, toText(v));
        break;
    }
}

tds::ResultColumn resultColumn(const std::string& name, const std::optional<SqlType>& type)
{
    tds::ResultColumn r;
    r.name = name;
    if (!type)
        return r;
    const SqlType& t = *type;
    switch (t.base) {
    case SqlType::BigInt:
        r.type = tds::ResultColumn::BigInt;
        break;
    case SqlType::Int:
    case SqlType::SmallInt:
    case SqlType::TinyInt:
    case SqlType::Bit:
        r.type = tds::ResultColumn::Int;
        break;
    case SqlType::Decimal:
    case SqlType::Money:
        r.type = tds::ResultColumn::Decimal;
        r.precision = t.precision;
        r.scale = t.scale;
        break;
    case SqlType::Char:
    case SqlType::VarChar:
        r.type = tds::ResultColumn::VarChar;
        r.maxChars = clampedLength(t.length, tds::kMaxVarCharBytes);
        break;
    case SqlType::NChar:
    case SqlType::NVarChar:
        r.type = tds::ResultColumn::NVarChar;
        r.maxChars = clampedLength(t.length, tds::kMaxTextChars);
        break;
    case SqlType::DateTime:
        r.type = tds::ResultColumn::NVarChar;
        r.maxChars = kDateTimeChars;
        break;
    }
    return r;
}

void writeResult(tds::TokenWriter& out, const Result& result)
{
    // A column is never announced shorter than a value it holds.
    std::vector<tds::ResultColumn> columns = result.columns;
    for (auto& c : columns) {
        if (c.type != tds::ResultColumn::NVarChar && c.type != tds::ResultColumn::VarChar)
            continue;
        const std::size_t i = static_cast<std::size_t>(&c - columns.data());
        const int most = static_cast<int>(c.type == tds::ResultColumn::VarChar ? tds::kMaxVarCharBytes : tds::kMaxTextChars);
        for (const auto& row : result.rows)
            if (!row.at(i).isNull())
                c.maxChars = std::min(most, std::max(c.maxChars, textLength(c, row[i])));
    }
    out.colMetadata(columns);
    for (const auto& row : result.rows) {
        out.beginRow();
        for (std::size_t i = 0; i < columns.size(); ++i)
            writeCell(out, columns[i], row.at(i));
    }
}

} // namespace fondrest::tsql
