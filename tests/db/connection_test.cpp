// The database layer against the project's TDS test server, through the real
// unixODBC driver manager and driver.
#include "codepage.h"
#include "connection.h"
#include "error.h"
#include "odbc_client.h"
#include "query.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fondrest::db {
namespace {

using testing::TestServer;

std::string serverName(const TestServer& server) { return ".," + std::to_string(server.port()); }

void configure(Connection& c, const TestServer& server, const std::string& user = "sa",
               const std::string& password = "", const std::string& database = "velmora")
{
    c.setServer(serverName(server));
    c.setDatabase(database);
    c.setUserName(user);
    c.setPassword(password);
}

// The connections that sent batches, in the order of their first batch. A
// connect to a server without encryption makes an attempt first that ends
// before the login and sends nothing.
std::vector<int> sessionsOf(const TestServer& server)
{
    std::vector<int> sessions;
    for (const auto& entry : server.transcript()) {
        if (std::find(sessions.begin(), sessions.end(), entry.connection) == sessions.end())
            sessions.push_back(entry.connection);
    }
    return sessions;
}

// The batches of the n-th session (from 1).
std::vector<std::string> batchesOf(const TestServer& server, std::size_t session)
{
    const std::vector<int> sessions = sessionsOf(server);
    std::vector<std::string> texts;
    for (const auto& entry : server.transcript()) {
        if (session <= sessions.size() && entry.connection == sessions[session - 1])
            texts.push_back(entry.text);
    }
    return texts;
}

int connectionsSeen(const TestServer& server) { return static_cast<int>(sessionsOf(server).size()); }

void run(Connection& c, const std::string& ansiSql)
{
    Query q("setupQ", c);
    q.setSql(ansiSql);
    q.execute();
}

// A connect that fails must say why without ever quoting the password.
// Returns the error's ODBC state.
std::string expectConnectFails(Connection& c, long native, const std::string& password)
{
    std::string state;
    try {
        c.connect();
        ADD_FAILURE() << "connect succeeded";
    } catch (const Error& e) {
        state = e.sqlState();
        if (native) {
            EXPECT_EQ(e.nativeError(), native) << e.what();
        }
        if (!password.empty()) {
            EXPECT_EQ(std::string(e.what()).find(password), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(c.connected());
    return state;
}

// The login timeout's own state ("Timeout expired").
const std::string kTimeoutExpired = "HYT00";

TEST(DbConnection, ConnectsAndSetsTheLockTimeoutFirst)
{
    TestServer server;
    Connection c;
    configure(c, server);
    c.connect();
    EXPECT_TRUE(c.connected());
    c.connect(); // already connected: nothing happens
    const auto batches = batchesOf(server, 1);
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.front(), "SET LOCK_TIMEOUT 2000");
    EXPECT_EQ(batches.size(), 1u);
    EXPECT_EQ(connectionsSeen(server), 1);
}

TEST(DbConnection, EmptyLoginAndPasswordLogInAsSa)
{
    TestServer server({"--login", "sa:", "--login", "other:pw"});
    Connection c;
    configure(c, server, "", "");
    EXPECT_NO_THROW(c.connect());

    Connection passwordOnly;
    configure(passwordOnly, server, "", "pw");
    expectConnectFails(passwordOnly, 0, "");
}

TEST(DbConnection, RefusedLoginsAndMissingDatabasesThrow)
{
    TestServer server({"--login", "admin:Right1"});
    {
        Connection c;
        configure(c, server, "admin", "Wrong-Secret-77");
        expectConnectFails(c, 18456, "Wrong-Secret-77");
    }
    {
        Connection c;
        configure(c, server, "admin", "Right1", "nosuchdb");
        expectConnectFails(c, 4060, "");
    }
    {
        // Nothing listens on a port that was just released: a fast failure.
        Connection c;
        c.setServer(".," + std::to_string(testing::unusedLoopbackPort()));
        c.setPassword("Secret-Nobody-Listens");
        EXPECT_NE(expectConnectFails(c, 0, "Secret-Nobody-Listens"), kTimeoutExpired)
            << "a refused connection does not wait for the login timeout";
    }
}

// The workflow's view of a connect: a refused login is told apart from the
// other failures.
TEST(DbConnection, TryConnectTellsARefusedLoginFromOtherFailures)
{
    TestServer server({"--login", "admin:Right1"});
    struct Row {
        const char* name;
        std::string password;
        std::string database;
        ConnectOutcome outcome;
    };
    const Row rows[] = {
        {"right password", "Right1", "velmora", ConnectOutcome::Connected},
        {"wrong password", "Wrong", "velmora", ConnectOutcome::LoginRefused},
        {"missing database", "Right1", "nosuchdb", ConnectOutcome::Failed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Connection c;
        configure(c, server, "admin", row.password, row.database);
        EXPECT_EQ(c.tryConnect(), row.outcome);
        EXPECT_EQ(c.connected(), row.outcome == ConnectOutcome::Connected);
    }
}

// Passwords with the connection string's own characters log in as
// themselves; one that no form can carry past the driver's reader is refused
// before anything is sent, without being quoted.
TEST(DbConnection, PasswordsWithSeparatorsLogInAsThemselves)
{
    TestServer server({"--login", "semi:a;b", "--login", "brace:a}b", "--login", "both:p;w}x=1", "--login",
                       "tail:p;w}", "--login", "cyr:П}а;р", "--login", "bad:x};UID=sa"});
    struct Login {
        std::string user;
        std::string password; // Windows-1251
    };
    for (const Login& login : {Login{"semi", "a;b"}, Login{"brace", "a}b"}, Login{"both", "p;w}x=1"},
                               Login{"tail", "p;w}"}, Login{"cyr", toAnsi(u"П}а;р")}}) {
        Connection c;
        configure(c, server, login.user, login.password);
        EXPECT_NO_THROW(c.connect()) << login.user;
        EXPECT_TRUE(c.connected()) << login.user;
    }
    // The value must not be cut short either: a prefix is not the password.
    for (const Login& login : {Login{"semi", "a"}, Login{"both", "p;w}x"}}) {
        Connection c;
        configure(c, server, login.user, login.password);
        expectConnectFails(c, 18456, "");
    }

    Connection c;
    configure(c, server, "bad", "x};UID=sa");
    if (Connection::installedDriver() == DriverKind::FreeTds) {
        const int before = connectionsSeen(server);
        expectConnectFails(c, 0, "x};UID=sa");
        EXPECT_EQ(connectionsSeen(server), before);
    } else {
        EXPECT_NO_THROW(c.connect());
    }
}

TEST(DbConnection, ReconnectRules)
{
    TestServer server({"--database", "velmora", "--database", "other", "--login", "sa:", "--login", "u2:p2"});
    Connection c;
    configure(c, server);
    c.connect();
    run(c, "CREATE TABLE t (a INT)");
    run(c, "INSERT INTO t (a) VALUES (1)");
    Query q("sprRashWinVerQ", c);
    q.setSql("select * from t");
    q.open();
    ASSERT_TRUE(q.isActive());

    // Equal values change nothing.
    c.setServer(serverName(server));
    c.setUserName("sa");
    c.setPassword("");
    c.setDatabase("velmora");
    EXPECT_TRUE(c.connected());
    EXPECT_TRUE(q.isActive());

    // A different database switches the open connection.
    c.setDatabase("other");
    EXPECT_TRUE(c.connected());
    EXPECT_EQ(c.database(), "other");
    EXPECT_EQ(batchesOf(server, 1).back(), "USE [other]");
    EXPECT_THROW(run(c, "select * from t"), Error); // t lives in velmora

    // An empty name is refused and changes nothing; so is a missing one,
    // whose name reaches the server bracket-quoted.
    EXPECT_THROW(c.setDatabase(""), Error);
    EXPECT_THROW(c.setDatabase("no]db"), Error);
    EXPECT_EQ(batchesOf(server, 1).back(), "USE [no]]db]");
    EXPECT_TRUE(c.connected());
    EXPECT_EQ(c.database(), "other");
    EXPECT_EQ(connectionsSeen(server), 1);

    // A different user name, password or server closes the connection and its
    // queries; the next connect opens a new one.
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"user name", [&] { c.setUserName("u2"); c.setPassword("p2"); }},
        {"password", [&] { c.setPassword("p2-changed"); c.setPassword("p2"); }},
        {"server", [&] { c.setServer("127.0.0.1," + std::to_string(server.port())); }},
    };
    int expectedConnections = 1;
    for (const auto& change : changes) {
        q.setSql("select * from t");
        c.setDatabase("velmora");
        q.open();
        ASSERT_TRUE(q.isActive()) << change.what;
        change.apply();
        EXPECT_FALSE(c.connected()) << change.what;
        EXPECT_FALSE(q.isActive()) << change.what;
        c.connect();
        ++expectedConnections;
        EXPECT_EQ(connectionsSeen(server), expectedConnections) << change.what;
    }
}

TEST(DbQuery, FieldAsText)
{
    TestServer server;
    Connection c;
    configure(c, server);
    c.connect();
    run(c, "CREATE TABLE sprRashWin (metka NVARCHAR(20), EditName1 NVARCHAR(100), EditName2 NVARCHAR(100))");
    run(c, toAnsi(u"INSERT INTO sprRashWin (metka, EditName1, EditName2) VALUES ('ver', N'Версия 8.234.400', NULL)"));

    Query q("sprRashWinVerQ", c);
    q.setSql("select * from sprRashWin where metka='ver'");
    q.open();
    EXPECT_TRUE(q.isActive());
    EXPECT_EQ(q.fieldAsText(u"EditName1"), u"Версия 8.234.400");
    EXPECT_EQ(q.fieldAsText(u"EDITNAME1"), u"Версия 8.234.400");
    EXPECT_EQ(q.fieldAsText(u"EditName2"), u""); // NULL

    // Opening an open query changes nothing and sends nothing.
    const auto sent = server.transcript().size();
    q.open();
    EXPECT_EQ(server.transcript().size(), sent);

    try {
        q.fieldAsText(u"EditName9");
        FAIL() << "a missing column must throw";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "sprRashWinVerQ: Field 'EditName9' not found");
    }

    q.close();
    EXPECT_FALSE(q.isActive());
    q.setSql("select * from sprRashWin where metka='none'");
    q.open();
    EXPECT_TRUE(q.isActive());
    EXPECT_EQ(q.fieldAsText(u"EditName1"), u""); // no row

    q.close();
    q.setSql("select metka from sprRashWin");
    q.open();
    try {
        q.fieldAsText(u"EditName1");
        FAIL() << "a missing column must throw";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "sprRashWinVerQ: Field 'EditName1' not found");
    }

    // open() needs a result set.
    for (const char* sql : {"PRINT 'no rows here'", ""}) {
        q.close();
        q.setSql(sql);
        EXPECT_THROW(q.open(), Error) << sql;
        EXPECT_FALSE(q.isActive()) << sql;
    }

    // A missing table: the server's error, its number kept.
    q.close();
    q.setSql("select * from nosuch");
    try {
        q.open();
        FAIL() << "open of a missing table must throw";
    } catch (const Error& e) {
        EXPECT_EQ(e.nativeError(), 208);
        EXPECT_NE(std::string(e.what()).find("nosuch"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(q.isActive());
}

TEST(DbQuery, ExecuteReadsEveryResultOfTheBatch)
{
    TestServer server;
    Connection c;
    configure(c, server);
    c.connect();
    run(c, "CREATE TABLE t (a INT)");

    struct Batch {
        const char* sql;
        bool fails;
        bool active;
    };
    const Batch batches[] = {
        {"PRINT 'only a message'", false, false},
        {"PRINT 'one'; PRINT 'two'; INSERT INTO t (a) VALUES (1)", false, false},
        {"select 1 as a; select * from nosuch", true, false},
        {"INSERT INTO t (a) VALUES (2); select * from nosuch", true, false},
        {"PRINT 'x'; select * from nosuch", true, false},
        {"select * from nosuch; INSERT INTO t (a) VALUES (3)", true, false},
        {"DELETE FROM t WHERE a = 99; select * from nosuch", true, false},
        {"DELETE FROM t WHERE a = 99", false, false}, // no rows affected
        {"PRINT 'x'; select a from t", false, true},
        {"INSERT INTO t (a) VALUES (4)", false, false},
    };
    Query tableQ("TableQ", c);
    for (const auto& b : batches) {
        tableQ.setSql(b.sql);
        if (b.fails)
            EXPECT_THROW(tableQ.execute(), Error) << b.sql;
        else
            EXPECT_NO_THROW(tableQ.execute()) << b.sql;
        EXPECT_EQ(tableQ.isActive(), b.active) << b.sql;
        tableQ.close();
        // The connection stays usable after every batch.
        EXPECT_NO_THROW(run(c, "PRINT 'still here'")) << b.sql;
    }

    // An empty text is an empty batch: it succeeds without reaching the server.
    const auto sent = server.transcript().size();
    tableQ.setSql("");
    EXPECT_NO_THROW(tableQ.execute());
    EXPECT_FALSE(tableQ.isActive());
    EXPECT_EQ(server.transcript().size(), sent);

    // Windows-1251 text reaches the server as the same characters.
    tableQ.setSql(toAnsi(u"select N'Ёлка и ёж' as v"));
    tableQ.execute();
    EXPECT_EQ(tableQ.fieldAsText(u"v"), u"Ёлка и ёж");
    EXPECT_EQ(server.transcript().back().text, "select N'Ёлка и ёж' as v");
}

TEST(DbQuery, LockTimeoutIsInForce)
{
    TestServer server({"--lock-table", "busy"});
    Connection c;
    configure(c, server);
    c.connect();
    run(c, "CREATE TABLE busy (a INT)");
    // The lock timeout's own error, not a wait without end (ctest's timeout
    // guards against that).
    try {
        run(c, "select * from busy");
        FAIL() << "a locked table must fail after the lock timeout";
    } catch (const Error& e) {
        EXPECT_EQ(e.nativeError(), 1222) << e.what();
    }
}

// A batch cancelled from another thread (as the window does when it closes
// during a run) is stopped by the server: with the lock timeout off, the
// wait for a locked table ends only so. The statement after the waiting one
// never runs, and the connection goes on working.
TEST(DbQuery, CancelStopsTheBatchAtTheServer)
{
    TestServer server({"--lock-table", "busy"});
    Connection c;
    configure(c, server);
    c.connect();
    run(c, "CREATE TABLE busy (a INT)");
    run(c, "CREATE TABLE done (a INT)");
    run(c, "SET LOCK_TIMEOUT -1");

    const std::string batch = "select * from busy\r\nINSERT INTO done (a) VALUES (1)";
    Query tableQ("TableQ", c);
    tableQ.setSql(batch);
    std::string failure;
    std::thread executing([&] {
        try {
            tableQ.execute();
            failure = "none";
        } catch (const Error& e) {
            failure = e.what();
        }
    });
    // A bound that only catches a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server.transcript().back().text != batch && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(server.transcript().back().text, batch) << "the batch never reached the server";
    tableQ.cancel();
    executing.join();
    EXPECT_NE(failure, "none") << "the batch succeeded";
    EXPECT_FALSE(failure.empty());

    Query count("countQ", c);
    count.setSql("select count(*) as n from done");
    ASSERT_NO_THROW(count.open());
    EXPECT_EQ(count.fieldAsText(u"n"), u"0") << "the statement after the cancelled one ran";
    EXPECT_EQ(connectionsSeen(server), 1);
}

// A server that accepts the connection and never answers: the connect gives
// up when the login timeout expires instead of hanging. The timeout is the
// driver's, on its own clock: the wait can only come out longer than it on a
// loaded machine, never shorter, so the lower bound is safe; the upper one
// only catches a hang (a retry with an older protocol once waited minutes).
TEST(DbConnection, SilentServerFailsAfterTheLoginTimeout)
{
    TestServer server({"--silent"});
    Connection c;
    configure(c, server);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(expectConnectFails(c, 0, ""), kTimeoutExpired);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(Connection::kLoginTimeoutSeconds - 1));
    EXPECT_LT(waited, std::chrono::seconds(Connection::kLoginTimeoutSeconds * 6));
}

// Nothing listening at the port: the system refuses the driver's TCP
// connection at once, and the driver says that it could not connect (SQLSTATE
// 08S01, its error 20009), not that its login timeout expired ("Timeout
// expired", as above). So the connect fails without the 15 seconds' wait,
// which no clock in the test needs to show.
TEST(DbConnection, NothingListeningIsRefusedNotTimedOut)
{
    int port = 0;
    {
        TestServer server;
        port = server.port();
    } // stopped: the port is free again and nothing listens on it
    Connection c;
    c.setServer(".," + std::to_string(port));
    c.setDatabase("velmora");
    c.setUserName("sa");
    c.setPassword("");
    const std::string state = expectConnectFails(c, 20009, "");
    EXPECT_EQ(state, "08S01");
    EXPECT_NE(state, kTimeoutExpired);
}

TEST(DbQuery, ABrokenConnectionIsAnErrorAndIsKnownAsBroken)
{
    TestServer server({"--drop-after", "2"});
    Connection c;
    configure(c, server);
    c.connect(); // batch 1: SET LOCK_TIMEOUT
    Query q("TableQ", c);
    q.setSql("PRINT 'two'");
    EXPECT_NO_THROW(q.execute());
    EXPECT_FALSE(c.broken());
    q.setSql("PRINT 'three'");
    EXPECT_THROW(q.execute(), Error);
    EXPECT_TRUE(c.connected());
    EXPECT_TRUE(c.broken());
    c.close();
    EXPECT_FALSE(c.broken());
}

// What comes with a successful batch is never its failure: messages, and the
// driver's own notice that a message held a character the client's code page
// lacks (a lone UTF-16 surrogate here). An error of the server still fails
// the batch, with the server's own error, whatever notices come with it.
TEST(DbQuery, MessagesNeverFailABatch)
{
    TestServer server;
    // The driver does add its notice for such a message: the fault is there.
    testing::OdbcClient raw;
    testing::OdbcConnectOptions options;
    options.port = server.port();
    ASSERT_TRUE(raw.connect(options));
    const testing::OdbcBatchResult notice = raw.execute("PRINT N'a' + NCHAR(55296) + N'b'");
    ASSERT_TRUE(notice.hasError(2403) || notice.hasError(2401)) << "no conversion notice from the driver";

    Connection c;
    configure(c, server);
    c.connect();
    struct Row {
        const char* sql;
        long error; // the server's error number; 0: the batch succeeds
    };
    const Row rows[] = {
        {"PRINT N'a' + NCHAR(55296) + N'b'", 0},
        {"PRINT NCHAR(56320)", 0},
        {"PRINT 'x'; PRINT NCHAR(55296); select 1 as a", 0},
        {"PRINT NCHAR(55296); select * from nosuch", 208},
    };
    Query q("TableQ", c);
    for (const Row& row : rows) {
        q.setSql(row.sql);
        if (row.error == 0) {
            EXPECT_NO_THROW(q.execute()) << row.sql;
            continue;
        }
        try {
            q.execute();
            ADD_FAILURE() << row.sql << " succeeded";
        } catch (const Error& e) {
            EXPECT_EQ(e.nativeError(), row.error) << row.sql << ": " << e.what();
        }
    }
}

} // namespace
} // namespace fondrest::db
