// Login, result sets, messages and the robustness of the wire protocol,
// through unixODBC + FreeTDS against the test server on a free port.
#include "odbc_client.h"
#include "raw_tds.h"
#include "server_client.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

using namespace fondrest::testing;

namespace {

void expectServes(const TestServer& s)
{
    OdbcClient c;
    ASSERT_TRUE(c.connect(at(s)));
    const auto r = c.execute("select 1 + 1 as two");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.resultSets.size(), 1u);
    EXPECT_EQ(r.resultSets[0].rows.at(0).at(0), "2");
}

} // namespace

TEST(TestServerLogin, AcceptsConfiguredLoginsAndRefusesOthers)
{
    TestServer server({"--login", "admin:s3cret", "--login", "sa:", "--login", "Кто:Пароль;1", "--database", "velmora",
                       "--database", "other"});
    struct Case {
        const char* user;
        const char* password;
        const char* database;
        int refusedWith; // 0: accepted
    } cases[] = {
        {"admin", "s3cret", "velmora", 0},
        {"sa", "", "other", 0},
        {"КТО", "Пароль;1", "velmora", 0},
        {"Кто", "пароль;1", "velmora", 18456},
        {"admin", "wrong", "velmora", 18456},
        {"nobody", "s3cret", "velmora", 18456},
        {"admin", "s3cret", "missing", 4060},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + "@" + c.database);
        OdbcClient client;
        auto o = at(server);
        o.user = c.user;
        o.password = c.password;
        o.database = c.database;
        const bool ok = client.connect(o);
        EXPECT_EQ(ok, c.refusedWith == 0);
        if (c.refusedWith) {
            EXPECT_TRUE(client.hasConnectError(c.refusedWith));
        }
    }
}

TEST(TestServerLogin, SessionStartsInTheRequestedDatabase)
{
    TestServer server({"--database", "velmora", "--database", "other"});
    OdbcClient c;
    auto o = at(server);
    o.database = "other";
    ASSERT_TRUE(c.connect(o));
    auto r = c.execute("select db_name()");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.resultSets.at(0).rows.at(0).at(0), "other");
    r = c.execute("use velmora\nselect db_name()");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.resultSets.at(0).rows.at(0).at(0), "velmora");
}

TEST(TestServerResults, TypesNullsAndCyrillicSurviveTheRoundTrip)
{
    TestServer server;
    OdbcClient c;
    ASSERT_TRUE(c.connect(at(server)));
    auto r = c.execute("create table T (id int, amount decimal(18,2) null, name nvarchar(40), code varchar(10) null)\n"
                       "insert into T (id, amount, name, code) values (1, 10.5, N'Версия 8.234.400', 'ver'), "
                       "(2, null, N'ёЁ', null), (-3, -0.05, N'x', 'abc')");
    ASSERT_TRUE(r.ok()) << r.errors.at(0).text;
    r = c.execute("select * from T order by id");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.resultSets.size(), 1u);
    const auto& set = r.resultSets[0];
    EXPECT_EQ(set.columns, (std::vector<std::string>{"id", "amount", "name", "code"}));
    ASSERT_EQ(set.rows.size(), 3u);
    EXPECT_EQ(set.rows[0][0], "-3");
    EXPECT_EQ(set.rows[0][1], "-0.05");
    EXPECT_EQ(set.rows[1][1], "10.50");
    EXPECT_EQ(set.rows[1][2], "Версия 8.234.400");
    EXPECT_EQ(set.rows[2][1], std::nullopt);
    EXPECT_EQ(set.rows[2][2], "ёЁ");
    EXPECT_EQ(set.rows[2][3], std::nullopt);

    r = c.execute("select count(*) from T where name = N'ВЕРСИЯ 8.234.400  '");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.resultSets.at(0).rows.at(0).at(0), "1"); // case and trailing blanks ignored
}

TEST(TestServerMessages, PrintIsInformationalAndErrorsOfLaterStatementsArrive)
{
    TestServer server;
    OdbcClient c;
    ASSERT_TRUE(c.connect(at(server)));
    auto r = c.execute("PRINT (N'Создать процедуру [dbo].[urSuGbDP]')");
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.hasInfo("Создать процедуру [dbo].[urSuGbDP]"));

    r = c.execute("create table A (x int)\ninsert into A values (1)\ninsert into A values (1/0)\ninsert into A values (3)");
    EXPECT_TRUE(r.hasError(8134));
    r = c.execute("select count(*) from A");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.resultSets.at(0).rows.at(0).at(0), "2"); // the statement after the failing one ran

    r = c.execute("insert into A values (4)\nselect from where");
    EXPECT_TRUE(r.hasError(156) || r.hasError(102));
    r = c.execute("select count(*) from A");
    EXPECT_EQ(r.resultSets.at(0).rows.at(0).at(0), "2"); // a syntax error stops the whole batch
}

TEST(TestServerRobustness, MalformedPacketsAndAbandonedClientsLeaveOthersServed)
{
    TestServer server({"--lock-table", "busy"});
    const std::vector<Bytes> bodies = {
        {},                                // empty login
        {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, // login length far past the end
        Bytes(200, 0xAB),                  // garbage
    };
    for (const auto& body : bodies) {
        RawClient c;
        ASSERT_TRUE(c.connect(server.port()));
        c.sendPacket(kRawLogin7, kRawEom, body);
    }
    {
        RawClient c;
        ASSERT_TRUE(c.connect(server.port()));
        c.sendPacket(kRawPreLogin, kRawEom, {1, 2, 3}, 4); // length below the header size
    }
    {
        RawClient c;
        ASSERT_TRUE(c.connect(server.port()));
        c.sendPacket(kRawBatch, kRawEom, {1, 2, 3}, 2000); // promises more than it sends, then leaves
    }
    expectServes(server);

    // Logged-in clients that go away: with half a batch sent, and while the
    // server waits on a locked table for them.
    {
        RawClient c;
        ASSERT_TRUE(c.login(server.port()));
        auto half = batchBody("select 1");
        half.resize(half.size() - 3);
        c.sendPacket(kRawBatch, 0, half, 256); // declares 256 bytes, sends fewer, not the last packet
    }
    {
        RawClient c;
        ASSERT_TRUE(c.login(server.port()));
        ASSERT_TRUE(c.sendBatch("create table busy (x int)"));
        ASSERT_TRUE(c.readReply());
        c.sendBatch("select * from busy");
    }
    expectServes(server);
}

TEST(TestServerRobustness, ListensOnLoopbackOnly)
{
    TestServer server;
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    bool found = false;
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, ":%04X", server.port());
    while (std::getline(tcp, line)) {
        if (line.find(portHex) == std::string::npos || line.find(" 0A ") == std::string::npos)
            continue;
        found = true;
        EXPECT_NE(line.find("0100007F" + std::string(portHex)), std::string::npos) << line;
    }
    EXPECT_TRUE(found);
}

TEST(TestServerTranscript, RecordsEveryBatchExactlyPerConnection)
{
    TestServer server;
    const std::string tricky = "select N'a\nb' as x\n-- #batch conn=9 len=3\r\nprint 'Ж'";
    {
        OdbcClient a, b;
        ASSERT_TRUE(a.connect(at(server)));
        ASSERT_TRUE(b.connect(at(server)));
        a.execute("select 1");
        b.execute(tricky);
        a.execute("select 2");
    }
    const auto t = server.transcript();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "select 1");
    EXPECT_EQ(t[1].text, tricky);
    EXPECT_EQ(t[2].text, "select 2");
    EXPECT_EQ(t[0].connection, t[2].connection);
    EXPECT_NE(t[0].connection, t[1].connection);
}
