#include "tsql/storage.h"

#include <sqlite3.h>

#include <limits>
#include <stdexcept>

namespace fondrest::tsql {

namespace {

SqlError storageError(sqlite3* db)
{
    return SqlError{50000, 16, 1, std::string("Storage error: ") + sqlite3_errmsg(db)};
}

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw storageError(db);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, const std::string& v) { sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void bindNull(int i) { sqlite3_bind_null(m_stmt, i); }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw storageError(m_db);
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col) const
    {
        const auto* p = sqlite3_column_text(m_stmt, col);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
    }
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    bool isInteger(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_INTEGER; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Decimals are stored as their scaled integer: an SQLite integer while it
// fits in 64 bits, else its digits as text.
void bindValue(Statement& st, int i, const Value& v, const SqlType& type)
{
    if (v.isNull()) {
        st.bindNull(i);
    } else if (type.isInteger()) {
        st.bind(i, v.asInt64());
    } else if (type.isDecimal()) {
        const Int128 scaled = rescale(v, type.scale).n;
        if (scaled >= std::numeric_limits<std::int64_t>::min() && scaled <= std::numeric_limits<std::int64_t>::max())
            st.bind(i, static_cast<std::int64_t>(scaled));
        else
            st.bind(i, decimalText(scaled, 0));
    } else {
        st.bind(i, toText(v));
    }
}

Int128 scaledFromText(const std::string& digits)
{
    Int128 x = 0;
    for (char c : digits)
        if (c >= '0' && c <= '9')
            x = x * 10 + (c - '0');
    return !digits.empty() && digits[0] == '-' ? -x : x;
}

Value storedValue(const Statement& st, int col, const SqlType& type)
{
    if (st.isNull(col))
        return Value::null();
    if (type.isInteger())
        return Value::integer(st.integer(col), type.base);
    if (type.isDecimal()) {
        const Int128 scaled = st.isInteger(col) ? Int128{st.integer(col)} : scaledFromText(st.text(col));
        return type.base == SqlType::Money ? Value::money(scaled) : Value::decimal(scaled, type.precision, type.scale);
    }
    Value v = Value::str(st.text(col), type.base == SqlType::DateTime ? SqlType::VarChar : type.base);
    v.type.length = type.length;
    return v;
}

} // namespace

int TableDef::findColumn(std::string_view n) const
{
    if (m_index.size() != columns.size()) {
        m_index.clear();
        for (std::size_t i = 0; i < columns.size(); ++i)
            m_index.emplace(foldCase(columns[i].name), static_cast<int>(i));
    }
    const auto it = m_index.find(foldCase(n));
    return it == m_index.end() ? -1 : it->second;
}

void Database::Closer::operator()(sqlite3* db) const { sqlite3_close(db); }

Database::Database(std::string name, const std::string& path) : m_name(std::move(name))
{
    const std::string file = path.empty() ? ":memory:" : path;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    m_db.reset(db); // closed on every way out, a failed open included
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot open " + file + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
    exec("PRAGMA synchronous=OFF");
    exec("PRAGMA journal_mode=MEMORY");
    exec("CREATE TABLE IF NOT EXISTS objects(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
         "type TEXT NOT NULL, text TEXT, qi INTEGER, an INTEGER)");
    exec("CREATE TABLE IF NOT EXISTS columns(obj INTEGER, ord INTEGER, name TEXT, base INTEGER, length INTEGER, "
         "prec INTEGER, scale INTEGER, nullable INTEGER, hasdef INTEGER, deftext TEXT, ident INTEGER)");
    load();
}

void Database::exec(const std::string& sql) const
{
    char* err = nullptr;
    if (sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        SqlError e{50000, 16, 1, std::string("Storage error: ") + (err ? err : "?")};
        sqlite3_free(err);
        throw e;
    }
}

void Database::reload()
{
    m_tables.clear();
    m_procs.clear();
    m_rowCache.clear();
    load();
}

void Database::noteChange(std::int64_t tableId)
{
    m_rowCache.erase(tableId);
    if (m_owner)
        m_changed.insert(tableId);
}

void Database::load()
{
    Statement objs(m_db.get(), "SELECT id, name, type, text, qi, an FROM objects ORDER BY id");
    while (objs.step()) {
        if (objs.text(2) == "P") {
            auto p = std::make_unique<ProcDef>();
            p->id = objs.integer(0);
            p->name = objs.text(1);
            p->text = objs.text(3);
            p->quotedIdentifier = objs.integer(4) != 0;
            p->ansiNulls = objs.integer(5) != 0;
            m_procs[foldCase(p->name)] = std::move(p);
            continue;
        }
        auto t = std::make_unique<TableDef>();
        t->id = objs.integer(0);
        t->name = objs.text(1);
        Statement cols(m_db.get(), "SELECT name, base, length, prec, scale, nullable, hasdef, deftext, ident FROM columns "
                             "WHERE obj = ? ORDER BY ord");
        cols.bind(1, t->id);
        while (cols.step()) {
            ColumnDef c;
            c.name = cols.text(0);
            c.type.base = static_cast<SqlType::Base>(cols.integer(1));
            c.type.length = static_cast<int>(cols.integer(2));
            c.type.precision = static_cast<int>(cols.integer(3));
            c.type.scale = static_cast<int>(cols.integer(4));
            c.nullable = cols.integer(5) != 0;
            c.hasDefault = cols.integer(6) != 0;
            c.defaultText = cols.text(7);
            c.identity = cols.integer(8) != 0;
            t->columns.push_back(std::move(c));
        }
        m_tables[foldCase(t->name)] = std::move(t);
    }
}

const TableDef* Database::table(std::string_view name) const
{
    const auto it = m_tables.find(foldCase(name));
    return it == m_tables.end() ? nullptr : it->second.get();
}

std::vector<std::string> Database::tableNames() const
{
    std::vector<std::string> names;
    for (const auto& [key, t] : m_tables)
        names.push_back(t->name);
    return names;
}

const ProcDef* Database::procedure(std::string_view name) const
{
    const auto it = m_procs.find(foldCase(name));
    return it == m_procs.end() ? nullptr : it->second.get();
}

void Database::createTable(TableDef def)
{
    StatementChanges tx(*this);
    Statement ins(m_db.get(), "INSERT INTO objects(name, type) VALUES (?, 'U')");
    ins.bind(1, def.name);
    ins.step();
    def.id = sqlite3_last_insert_rowid(m_db.get());
    std::string sql = "CREATE TABLE " + tableSql(def) + "(";
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const ColumnDef& c = def.columns[i];
        sql += (i ? ", c" : "c") + std::to_string(i);
        Statement col(m_db.get(), "INSERT INTO columns VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        col.bind(1, def.id);
        col.bind(2, static_cast<std::int64_t>(i));
        col.bind(3, c.name);
        col.bind(4, static_cast<std::int64_t>(c.type.base));
        col.bind(5, c.type.length);
        col.bind(6, c.type.precision);
        col.bind(7, c.type.scale);
        col.bind(8, c.nullable ? 1 : 0);
        col.bind(9, c.hasDefault ? 1 : 0);
        col.bind(10, c.defaultText);
        col.bind(11, c.identity ? 1 : 0);
        col.step();
    }
    exec(sql + ")");
    tx.commit();
    noteChange(def.id);
    const std::string key = foldCase(def.name);
    m_tables[key] = std::make_unique<TableDef>(std::move(def));
}

void Database::dropTable(std::string_view name)
{
    const TableDef* t = table(name);
    if (!t)
        return;
    StatementChanges tx(*this);
    exec("DROP TABLE " + tableSql(*t));
    exec("DELETE FROM columns WHERE obj = " + std::to_string(t->id));
    exec("DELETE FROM objects WHERE id = " + std::to_string(t->id));
    tx.commit();
    noteChange(t->id);
    m_tables.erase(foldCase(name));
}

void Database::createProcedure(ProcDef def)
{
    StatementChanges tx(*this);
    Statement ins(m_db.get(), "INSERT INTO objects(name, type, text, qi, an) VALUES (?, 'P', ?, ?, ?)");
    ins.bind(1, def.name);
    ins.bind(2, def.text);
    ins.bind(3, def.quotedIdentifier ? 1 : 0);
    ins.bind(4, def.ansiNulls ? 1 : 0);
    ins.step();
    def.id = sqlite3_last_insert_rowid(m_db.get());
    tx.commit();
    const std::string key = foldCase(def.name);
    m_procs[key] = std::make_unique<ProcDef>(std::move(def));
}

void Database::dropProcedure(std::string_view name)
{
    const ProcDef* p = procedure(name);
    if (!p)
        return;
    StatementChanges tx(*this);
    exec("DELETE FROM objects WHERE id = " + std::to_string(p->id));
    tx.commit();
    m_procs.erase(foldCase(name));
}

std::shared_ptr<const std::vector<StoredRow>> Database::scan(const TableDef& t) const
{
    if (auto it = m_rowCache.find(t.id); it != m_rowCache.end())
        return it->second;
    auto result = std::make_shared<std::vector<StoredRow>>();
    auto& rows = *result;
    std::string sql = "SELECT rowid";
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        sql += ", c" + std::to_string(i);
    Statement st(m_db.get(), sql + " FROM " + tableSql(t) + " ORDER BY rowid");
    while (st.step()) {
        StoredRow r;
        r.rowid = st.integer(0);
        r.values.reserve(t.columns.size());
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            r.values.push_back(storedValue(st, static_cast<int>(i) + 1, t.columns[i].type));
        rows.push_back(std::move(r));
    }
    m_rowCache[t.id] = result;
    return result;
}

void Database::insert(const TableDef& t, const std::vector<Value>& values)
{
    noteChange(t.id);
    std::string sql = "INSERT INTO " + tableSql(t) + " VALUES (";
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        sql += i ? ", ?" : "?";
    Statement st(m_db.get(), sql + ")");
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        bindValue(st, static_cast<int>(i) + 1, values.at(i), t.columns[i].type);
    st.step();
}

void Database::update(const TableDef& t, std::int64_t rowid, const std::vector<Value>& values)
{
    noteChange(t.id);
    std::string sql = "UPDATE " + tableSql(t) + " SET ";
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        sql += (i ? ", c" : "c") + std::to_string(i) + " = ?";
    Statement st(m_db.get(), sql + " WHERE rowid = ?");
    const int n = static_cast<int>(t.columns.size());
    for (int i = 0; i < n; ++i)
        bindValue(st, i + 1, values.at(static_cast<std::size_t>(i)), t.columns[static_cast<std::size_t>(i)].type);
    st.bind(n + 1, rowid);
    st.step();
}

void Database::remove(const TableDef& t, std::int64_t rowid)
{
    noteChange(t.id);
    Statement st(m_db.get(), "DELETE FROM " + tableSql(t) + " WHERE rowid = ?");
    st.bind(1, rowid);
    st.step();
}

void Database::beginTransaction(const void* owner)
{
    exec("BEGIN");
    m_owner = owner;
}

void Database::commitTransaction()
{
    exec("COMMIT");
    m_owner = nullptr;
    m_changed.clear();
}

void Database::rollbackTransaction()
{
    sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    m_owner = nullptr;
    m_changed.clear();
    reload();
}

// Savepoints of a session's transaction are named by their place in its
// list, which keeps names that SQLite would not take out of its SQL.
void Database::savepoint(std::size_t index) { exec("SAVEPOINT tran" + std::to_string(index)); }

void Database::rollbackToSavepoint(std::size_t index)
{
    exec("ROLLBACK TO tran" + std::to_string(index));
    reload();
}

StatementChanges::StatementChanges(Database& db) : m_db(db) { m_db.exec("SAVEPOINT statement"); }

StatementChanges::~StatementChanges()
{
    if (!m_open)
        return;
    sqlite3_exec(m_db.m_db.get(), "ROLLBACK TO statement; RELEASE statement", nullptr, nullptr, nullptr);
    try {
        m_db.reload();
    } catch (const SqlError&) { // the storage itself fails: nothing more to undo
    }
}

void StatementChanges::commit()
{
    m_db.exec("RELEASE statement");
    m_open = false;
}

} // namespace fondrest::tsql
