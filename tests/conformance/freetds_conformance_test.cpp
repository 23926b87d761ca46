// The conformance table (cases.json) through FreeTDS, the client the
// installer uses, as tedious_conformance.js runs it through tedious. What
// ODBC does not show (an error's class and state) is left to tedious; a
// cancel is the driver's query timeout, and parameters are bound to ?.
#include "odbc_client.h"
#include "server_client.h"
#include "test_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using fondrest::testing::at;
using fondrest::testing::OdbcBatchResult;
using fondrest::testing::OdbcClient;
using fondrest::testing::OdbcParameter;
using fondrest::testing::TestServer;

namespace {

using Rows = std::vector<std::vector<std::optional<std::string>>>;

// Runs each case of a JSON table against a test server over ODBC and compares what comes back with
// what the table expects. The table is read once, and its server options start one server that
// serves the whole run. For each case a new client connects, the SQL has its named parameters
// turned into positional markers, and the batch is executed, optionally inside a transaction or
// under a timeout. A case may add a follow-up batch on the same connection and a last query on a
// fresh one. An unreadable or malformed table yields an empty object here, which the test reports
// as a failure.
QJsonObject loadTable()
{
    QFile file(QStringLiteral(FONDREST_CONFORMANCE_CASES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A JSON value that is not a string gives an empty string, so numbers in the table's cells and
// parameter values have to be written as strings.
std::string text(const QJsonValue& v) { return v.toString().toStdString(); }

// Keeps SQL NULL apart from an empty string: JSON null becomes nullopt, "" stays a value. An
// absent key gives no rows.
Rows rowsOf(const QJsonValue& v)
{
    Rows rows;
    for (const auto& row : v.toArray()) {
        std::vector<std::optional<std::string>> cells;
        for (const auto& cell : row.toArray())
            cells.push_back(cell.isNull() ? std::nullopt : std::optional<std::string>(text(cell)));
        rows.push_back(std::move(cells));
    }
    return rows;
}

// The rows of every result set, in order.
Rows allRows(const OdbcBatchResult& r)
{
    Rows rows;
    for (const auto& set : r.resultSets)
        rows.insert(rows.end(), set.rows.begin(), set.rows.end());
    return rows;
}

// The driver's and the server's names stand before each message's text.
std::string messageText(const std::string& s)
{
    const std::string prefix = "[FreeTDS][SQL Server]";
    return s.rfind(prefix, 0) == 0 ? s.substr(prefix.size()) : s;
}

// "decimal(10,2)" fills both numbers and gives Decimal with precision 10 and scale 2. Apart from
// "int", any other type text is bound as NVarChar.
OdbcParameter parameterOf(const QJsonObject& p)
{
    OdbcParameter out;
    const std::string type = text(p["type"]);
    int precision = 0, scale = 0;
    if (std::sscanf(type.c_str(), "decimal(%d,%d)", &precision, &scale) == 2) {
        out.type = OdbcParameter::Decimal;
        out.precision = precision;
        out.scale = scale;
    } else {
        out.type = type == "int" ? OdbcParameter::Int : OdbcParameter::NVarChar;
    }
    // Only an explicit JSON null leaves the value unset.
    if (!p["value"].isNull())
        out.value = text(p["value"]);
    return out;
}

// @name of the table's parameters becomes ?, bound in the order they occur.
std::string withMarkers(const std::string& sql, const QJsonArray& parameters, std::vector<OdbcParameter>& bound)
{
    std::string out;
    // No step in the header, since a match moves i past the whole name while an ordinary character
    // moves it by one.
    for (std::size_t i = 0; i < sql.size();) {
        bool replaced = false;
        for (const auto& p : parameters) {
            const std::string name = "@" + text(p.toObject()["name"]);
            const std::size_t end = i + name.size();
            // A name must not match the start of a longer one: with a parameter @a, the text "@ab"
            // is left alone, while "@a," becomes "?,".
            const bool wordEnds = end >= sql.size() || !(std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_');
            if (sql.compare(i, name.size(), name) == 0 && wordEnds) {
                out += '?';
                // A name used twice is bound twice, because markers are matched to values by
                // position alone.
                bound.push_back(parameterOf(p.toObject()));
                i = end;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += sql[i++];
    }
    return out;
}

void expectError(const OdbcBatchResult& r, const QJsonObject& expected)
{
    const int number = expected["number"].toInt();
    bool found = false;
    // Goes through all errors, so if several carry the expected number, each must have the
    // expected text.
    for (const auto& e : r.errors) {
        if (e.native != number)
            continue;
        found = true;
        EXPECT_EQ(messageText(e.text), text(expected["message"]));
    }
    EXPECT_TRUE(found) << "error " << number << " expected; " << (r.errors.empty() ? "none" : r.errors[0].text);
}

bool hasState(const OdbcBatchResult& r, const std::string& state)
{
    for (const auto& e : r.errors)
        if (e.sqlState == state)
            return true;
    return false;
}

// A failed ASSERT leaves only this function, so the remaining cases of the table still run.
void runCase(const TestServer& server, const QJsonObject& c)
{
    OdbcClient client;
    auto options = at(server);
    if (c.contains("login")) {
        options.user = text(c["login"].toObject()["user"]);
        options.password = text(c["login"].toObject()["password"]);
    }
    const bool connected = client.connect(options);
    if (c.contains("loginError")) {
        EXPECT_FALSE(connected);
        EXPECT_TRUE(client.hasConnectError(c["loginError"].toInt()));
        return;
    }
    ASSERT_TRUE(connected);

    const QJsonArray parameters = c["parameters"].toArray();
    std::vector<OdbcParameter> bound;
    const std::string sql = withMarkers(text(c["sql"]), parameters, bound);
    const bool ownTransaction = c.contains("transaction");
    // Autocommit goes off before the batch, so that its work stays open until the commit or
    // rollback below.
    if (ownTransaction) {
        ASSERT_TRUE(client.setAutocommit(false));
    }
    if (c["cancel"].toBool())
        client.setQueryTimeout(1);
    const OdbcBatchResult first = client.execute(sql, bound);
    // Reset before the follow-up batch, which must not run under the timeout meant for the
    // cancelled one.
    client.setQueryTimeout(0);
    if (ownTransaction) {
        EXPECT_TRUE(client.endTransaction(text(c["transaction"]) == "commit"));
        EXPECT_TRUE(client.setAutocommit(true));
    }
    if (c["cancel"].toBool()) {
        // HYT00 is ODBC's state for an expired timeout.
        EXPECT_TRUE(hasState(first, "HYT00")) << "the statement was cancelled";
    }
    // Without a follow-up, both names mean the same result. Columns and the error are checked on
    // the first batch; rows, infos and row counts on the last.
    const OdbcBatchResult last = c.contains("then") ? client.execute(text(c["then"])) : first;

    if (c.contains("columns")) {
        ASSERT_FALSE(first.resultSets.empty());
        std::vector<std::vector<std::string>> columns;
        for (std::size_t i = 0; i < first.resultSets[0].columns.size(); ++i)
            columns.push_back({first.resultSets[0].columns[i], first.resultSets[0].columnTypes.at(i)});
        std::vector<std::vector<std::string>> expected;
        for (const auto& col : c["columns"].toArray())
            expected.push_back({text(col.toArray()[0]), text(col.toArray()[1])});
        EXPECT_EQ(columns, expected);
    }
    if (c.contains("rows")) {
        // Result sets are joined before comparing, so sets of one and two rows match a table entry
        // of three rows.
        EXPECT_EQ(allRows(last), rowsOf(c["rows"]));
    }
    if (c.contains("infos")) {
        std::vector<std::string> infos, expected;
        for (const auto& m : last.infos)
            infos.push_back(messageText(m.text));
        for (const auto& m : c["infos"].toArray())
            expected.push_back(text(m));
        EXPECT_EQ(infos, expected);
    }
    if (c.contains("rowCounts")) {
        std::vector<long> expected;
        for (const auto& n : c["rowCounts"].toArray())
            expected.push_back(n.toInt());
        EXPECT_EQ(last.rowCounts, expected);
    }
    if (c.contains("error")) {
        // A case that names no error must succeed, unless it was cancelled, since the timeout
        // itself is reported as an error.
        expectError(first, c["error"].toObject());
    } else if (!c["cancel"].toBool()) {
        EXPECT_TRUE(first.ok()) << first.errors.at(0).text;
    }
    if (c.contains("then")) {
        EXPECT_TRUE(last.ok()) << last.errors.at(0).text;
    }
    // Closed first, so the query below sees what outlives the case's own connection.
    client.disconnect();

    if (c.contains("after")) {
        OdbcClient fresh;
        ASSERT_TRUE(fresh.connect(at(server)));
        const auto r = fresh.execute(text(c["after"]));
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(allRows(r), rowsOf(c["afterRows"]));
    }
}

} // namespace

TEST(ConformanceFreeTds, EveryCaseOfTheTable)
{
    const QJsonObject table = loadTable();
    const QJsonArray cases = table["cases"].toArray();
    // Without this check an empty table would pass with nothing tested.
    ASSERT_FALSE(cases.isEmpty()) << "cannot read " << FONDREST_CONFORMANCE_CASES;
    std::vector<std::string> options;
    for (const auto& o : table["serverOptions"].toArray())
        options.push_back(text(o));
    TestServer server(options);
    for (const auto& c : cases) {
        // Adds the case's name to every failure reported inside runCase.
        SCOPED_TRACE(text(c.toObject()["name"]));
        runCase(server, c.toObject());
    }
}
