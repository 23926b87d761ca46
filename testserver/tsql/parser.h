// Recursive-descent parser of the T-SQL subset. A syntax error anywhere in a
// batch throws SqlError 102 before any statement runs, as on the server.
#pragma once

#include "tsql/ast.h"
#include "tsql/lexer.h"

#include <string_view>
#include <vector>

namespace fondrest::tsql {

std::vector<StmtP> parseBatch(std::string_view source, bool quotedIdentifier);
// The parameter definitions of sp_executesql: "@a int, @b varchar(10) OUTPUT".
std::vector<ProcParam> parseParameters(std::string_view source);
ExprP parseExpression(std::string_view source, bool quotedIdentifier);

} // namespace fondrest::tsql
