// One database of the server, kept in SQLite: a table of objects (tables
// and procedures with the settings they were created under), a table of
// column definitions, and one SQLite table per user table whose columns are
// c0..cN. Decimals are stored as integers scaled by the column's scale, so
// amounts stay exact. Every change, DDL included, happens inside an SQLite
// transaction, so that a rollback undoes it; the tables and procedures held
// in memory are read again after one. Not thread-safe: the executor
// serialises access.
#pragma once

#include "tsql/ast.h"
#include "tsql/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace fondrest::tsql {

struct TableDef {
    std::int64_t id = 0;
    std::string name;
    std::vector<ColumnDef> columns;

    int findColumn(std::string_view name) const; // -1 when absent

private:
    mutable std::map<std::string, int> m_index; // folded name -> position, built on first use
};

struct ProcDef {
    std::int64_t id = 0;
    std::string name;
    std::string text; // the whole CREATE PROCEDURE text
    bool quotedIdentifier = true;
    bool ansiNulls = true;
};

struct StoredRow {
    std::int64_t rowid = 0;
    std::vector<Value> values;
};

class Database {
public:
    // An empty path keeps the database in memory.
    Database(std::string name, const std::string& path);

    const std::string& name() const { return m_name; }
    const TableDef* table(std::string_view name) const;
    const ProcDef* procedure(std::string_view name) const;
    bool objectExists(std::string_view name) const { return table(name) || procedure(name); }
    std::vector<std::string> tableNames() const;

    void createTable(TableDef def);
    void dropTable(std::string_view name);
    void createProcedure(ProcDef def);
    void dropProcedure(std::string_view name);

    // The rows in insertion order; kept in memory until the table changes.
    std::shared_ptr<const std::vector<StoredRow>> scan(const TableDef& t) const;
    void insert(const TableDef& t, const std::vector<Value>& values);
    void update(const TableDef& t, std::int64_t rowid, const std::vector<Value>& values);
    void remove(const TableDef& t, std::int64_t rowid);

    // The transaction of a session (owner), open from its first change here
    // until it commits or rolls back, with the savepoints it sets.
    void beginTransaction(const void* owner);
    void commitTransaction();
    void rollbackTransaction();
    void savepoint(std::size_t index);
    void rollbackToSavepoint(std::size_t index);
    const void* transactionOwner() const { return m_owner; }
    // Whether the open transaction has changed the table (or created it).
    bool changedInTransaction(std::int64_t tableId) const { return m_changed.count(tableId) > 0; }

private:
    friend class StatementChanges;
    struct Closer {
        void operator()(sqlite3* db) const;
    };

    void exec(const std::string& sql) const;
    void load();
    void reload();
    void noteChange(std::int64_t tableId);
    static std::string tableSql(const TableDef& t)
    {
        std::string name = std::to_string(t.id);
        name.insert(name.begin(), 't');
        return name;
    }

    std::string m_name;
    std::unique_ptr<sqlite3, Closer> m_db;
    std::map<std::string, std::unique_ptr<TableDef>> m_tables; // by folded name
    std::map<std::string, std::unique_ptr<ProcDef>> m_procs;
    mutable std::map<std::int64_t, std::shared_ptr<const std::vector<StoredRow>>> m_rowCache;
    const void* m_owner = nullptr;
    std::set<std::int64_t> m_changed;
};

// The changes of one statement: kept together, or undone when the statement
// ends without commit(). A savepoint, so that it nests in the transaction of
// a session and undoes only its own changes there.
class StatementChanges {
public:
    explicit StatementChanges(Database& db);
    ~StatementChanges();
    StatementChanges(const StatementChanges&) = delete;
    StatementChanges& operator=(const StatementChanges&) = delete;

    void commit();

private:
    Database& m_db;
    bool m_open = true;
};

} // namespace fondrest::tsql
