// A result set as the executor builds it, the types its columns are sent
// with, and its tokens.
#pragma once

#include "tds/tokens.h"
#include "tsql/ast.h"
#include "tsql/value.h"

#include <optional>
#include <string>
#include <vector>

namespace fondrest::tsql {

struct Result {
    std::vector<tds::ResultColumn> columns;
    std::vector<std::vector<Value>> rows;
};

// The column (or output parameter) a value of the type is sent as; none,
// the type of a NULL that nothing types, is int. smallint, tinyint and bit
// go as int, money as decimal(19,4), char and nchar as varchar and
// nvarchar, dates (kept as text) as nvarchar(30).
tds::ResultColumn resultColumn(const std::string& name, const std::optional<SqlType>& type);

// One value in the column's type (245 or 8115 when it does not convert).
void writeCell(tds::TokenWriter& out, const tds::ResultColumn& c, const Value& v);

// COLMETADATA, then a ROW per row.
void writeResult(tds::TokenWriter& out, const Result& result);

} // namespace fondrest::tsql
