// The databases of the server, shared by all connections, and the settings
// of one session.
#pragma once

#include "tsql/ast.h"
#include "tsql/storage.h"
#include "tsql/transactions.h"
#include "tsql/turns.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fondrest::tsql {

class Catalog {
public:
    Database* find(std::string_view name);
    Database& add(const std::string& name, const std::string& path);
    Database& first() { return *m_dbs.front(); }

    // Statements of all connections run one at a time, taking turns.
    StatementTurns turns;
    // Tables that a statement may not touch: it waits its session's lock
    // timeout and fails, as if another session held them.
    std::vector<std::string> lockedTables;
    // Parsed procedures, by database, id and text.
    std::map<std::string, std::shared_ptr<Stmt>> procCache;

private:
    std::vector<std::unique_ptr<Database>> m_dbs;
};

// The settings of one session, its temporary tables and its transaction.
struct SessionSettings {
    std::string database;
    bool ansiNulls = true;
    bool quotedIdentifier = true;
    bool noCount = false;
    bool xactAbort = false;
    std::int64_t lockTimeoutMs = -1;
    // The session's own tables whose names begin with #, kept in memory from
    // the first one on; gone with the session. Declared before the
    // transaction, which may hold it, so that it outlives it.
    std::unique_ptr<Database> temporary;
    SessionTransaction transaction;
};

} // namespace fondrest::tsql
