// How a batch is compiled and run, as the server does it: names bound
// before anything runs, the scope of an error, @@ERROR, procedures with
// RETURN and OUTPUT, the SET options, temporary tables and the types of
// result columns. The rows that clients of other kinds must see too are in
// tests/conformance/cases.json.
#include "odbc_client.h"
#include "raw_tds.h"
#include "server_client.h"
#include "test_server.h"

#include "tds/rpc.h"
#include "tds/transaction_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using fondrest::testing::Bytes;
using fondrest::testing::OdbcBatchResult;
using fondrest::testing::OdbcClient;
using fondrest::testing::RawClient;
using fondrest::testing::TestServer;

namespace {

const char* kFixture = "CREATE TABLE T (idAr INT NULL, mYears VARCHAR(4) NULL, name NVARCHAR(20) NOT NULL DEFAULT '', "
                       "amount DECIMAL(18,2) NULL)\n"
                       "CREATE TABLE Ident (id INT IDENTITY, v INT NULL)\n"
                       "INSERT INTO T VALUES (1, '2002', N'Альфа', 10.25), (2, '2003', N'beta', NULL)";

std::vector<std::string> infoTexts(const OdbcBatchResult& r)
{
    std::vector<std::string> out;
    for (const auto& m : r.infos)
        out.push_back(m.text.substr(m.text.rfind(']') + 1));
    return out;
}

class TestServerBatches : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_client.connect(at(m_server)));
        const auto r = m_client.execute(kFixture);
        ASSERT_TRUE(r.ok()) << r.errors.at(0).text;
    }

    TestServer m_server;
    OdbcClient m_client;
};

} // namespace

// Each batch begins with a PRINT that must not run: the error refuses the
// batch as it is compiled, even where no row would reach the name.
TEST_F(TestServerBatches, ANameThatDoesNotBindRefusesTheWholeBatch)
{
    const struct {
        const char* sql;
        int error;
    } cases[] = {
        {"select nosuch from T where 1 = 0", 207},
        {"select name from T where idAr = 0 and (select count(*) from T where nosuch = 1) > 0", 207},
        {"select case when 1 = 0 then nosuch end from T", 207},
        {"select x.name from T", 4104},
        {"select T.name from T a", 4104}, // an alias hides the table's name
        {"select name, count(*) from T", 8120},
        {"select count(*) from T order by name", 8127},
        {"select name from T where count(*) > 0", 147},
        {"update T set amount = sum(amount)", 157},
        {"insert into T values (1)", 213},
        {"insert into T select idAr from T", 213},
        {"insert into T (idAr, name) values (1)", 109},
        {"insert into T (idAr) values (1, 2)", 110},
        {"insert into T (idAr, name) select idAr from T", 120},
        {"insert into T (idAr) select idAr, name from T", 121},
        {"insert into T (idAr) values (1), (1, 2)", 10709},
        {"insert into T (idAr) values (idAr)", 128},
        {"insert into Ident (id, v) values (1, 2)", 544},
        {"print @x\ndeclare @x int", 137},
        {"declare @x int\ndeclare @x int", 134},
        {"select @@nosuch", 137},
        {"select frobnicate(1)", 195},
        {"select len()", 174},
        {"select @@rowcount, @v = 1 from T", 141},
        {"return 1", 178},
        {"exec dbo.NoSuchProc 1 output", 179},
        {"set frobnicate on", 195},
        {"set ansi_warnings off", 40517},
        {"set implicit_transactions on", 40517},
        {"set textsize 100", 40517},
        {"set transaction isolation level snapshot", 40517},
        {"create table ##shared (x int)", 40517},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        const auto r = m_client.execute(std::string("print 'ran'\n") + k.sql);
        EXPECT_TRUE(r.hasError(k.error)) << (r.errors.empty() ? "no error" : r.errors[0].text);
        EXPECT_TRUE(r.infos.empty()) << "the batch ran";
    }
    EXPECT_EQ(scalar(m_client, "select count(*) from T"), "2");
}

// A table that does not exist when the batch is compiled defers the names
// of its statements until they run; then a wrong one ends the batch (or the
// procedure, and its caller goes on). A variable is declared by its DECLARE
// in the text, whether that runs or not.
TEST_F(TestServerBatches, DeferredNamesFailWhenTheirStatementRuns)
{
    auto r = m_client.execute("create table D (x int)\ninsert into D values (1)\n"
                              "insert into D (nosuch) values (2)\ninsert into D values (3)");
    EXPECT_TRUE(r.hasError(207));
    EXPECT_EQ(scalar(m_client, "select count(*) from D"), "1");

    ASSERT_TRUE(m_client.execute("create procedure dbo.UsesLater as select y from Later").ok());
    ASSERT_TRUE(m_client.execute("create table Later (x int)").ok());
    r = m_client.execute("exec dbo.UsesLater\ninsert into T (name) values (N'caller goes on')");
    EXPECT_TRUE(r.hasError(207));
    EXPECT_EQ(scalar(m_client, "select count(*) from T where name = N'caller goes on'"), "1");

    EXPECT_EQ(scalar(m_client, "if 1 = 0 begin declare @v int end\nset @v = 5\nselect @v"), "5");
    EXPECT_EQ(scalar(m_client, "declare @i int = 0\nwhile @i < 3 begin declare @n int set @n = isnull(@n, 0) + 1 "
                               "set @i = @i + 1 end\nselect @n"),
              "3"); // DECLARE without a value gives none
}

// An error ends its statement wherever it stands; @@ERROR is reset by
// every statement, the condition of an IF included.
TEST_F(TestServerBatches, ErrorsEndTheirStatementAndAtErrorTellsTheLastOne)
{
    auto r = m_client.execute("select 0\nbegin\n  insert into T (idAr) values (1/0)\n  print 'in the block'\nend\n"
                              "if 1 = 1 begin select 1/0 print @@error end\n"
                              "select 1/0\nif @@error = 8134 print @@error");
    EXPECT_EQ(infoTexts(r), (std::vector<std::string>{"in the block", "8134", "0"}));
    r = m_client.execute("select 0\nupdate T set amount = 1 where idAr = 1\nprint @@error\nprint @@rowcount");
    EXPECT_EQ(infoTexts(r), (std::vector<std::string>{"0", "0"}));
}

TEST_F(TestServerBatches, ProceduresReturnTheirStatusAndOutputParameters)
{
    ASSERT_TRUE(m_client.execute("create procedure dbo.Half @x int, @half int output, @rest int = 0 output as "
                                 "set @half = @x / 2 set @rest = @x % 2 if @x < 0 return -1 return").ok());
    ASSERT_TRUE(m_client.execute("create procedure dbo.Broken as select 1 from NotThere").ok());
    const struct {
        const char* sql;
        const char* shown;
        int error;
    } cases[] = {
        {"declare @h int, @r int, @rc int\nexec @rc = dbo.Half 7, @h output, @r output\n"
         "select cast(@rc as varchar) + ' ' + cast(@h as varchar) + ' ' + cast(@r as varchar)",
         "0 3 1", 0},
        {"declare @h int = 9, @rc int\nexec @rc = dbo.Half @x = -5, @half = @h\nselect cast(@rc as varchar) + ' ' + "
         "cast(@h as varchar)",
         "-1 9", 0}, // without OUTPUT the variable keeps its value
        {"create table #rc (v int)\ndeclare @rc int\nexec @rc = dbo.Broken\ninsert into #rc values (@rc)", nullptr, 208},
        {"exec dbo.Half 7, 1 output", nullptr, 179},
        {"declare @x int\nexec dbo.Half @x output, @x output", nullptr, 8162},
        {"declare @o nvarchar(10)\nexec sp_executesql N'set @o = N''done''', N'@o nvarchar(10) output', @o output\n"
         "select @o",
         "done", 0},
        {"declare @o int\nexec sp_executesql N'set @o = 1', N'@o int', @o = @o output", nullptr, 8162},
        {"exec sp_executesql N'select @a', N'@a int', 1, 2", nullptr, 8144},
        {"exec sp_executesql N'select @a', N'@a int', @b = 1", nullptr, 8145},
        {"exec sp_executesql N'select 1', '@a int', 1", nullptr, 214},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        const auto r = m_client.execute(k.sql);
        if (k.error) {
            EXPECT_TRUE(r.hasError(k.error)) << (r.errors.empty() ? "no error" : r.errors[0].text);
        } else {
            EXPECT_TRUE(r.ok()) << r.errors.at(0).text;
        }
        if (k.shown) {
            ASSERT_FALSE(r.resultSets.empty());
            EXPECT_EQ(r.resultSets.back().rows.at(0).at(0), k.shown);
        }
    }
    EXPECT_EQ(scalar(m_client, "select v from #rc"), "-6"); // the status of a call an error ended
}

// NOCOUNT and XACT_ABORT act, and end with the procedure that sets them.
TEST_F(TestServerBatches, SetOptionsActAndEndWithTheirProcedure)
{
    ASSERT_TRUE(m_client.execute("create procedure dbo.Quiet as set nocount on set xact_abort on "
                                 "insert into T (name) values (N'quiet')").ok());
    auto r = m_client.execute("exec dbo.Quiet\ninsert into T (name) values (N'loud')");
    EXPECT_EQ(r.rowCounts, std::vector<long>{1});
    r = m_client.execute("select 0\nbegin tran\nselect 1/0\nprint 'went on'\nrollback");
    EXPECT_EQ(infoTexts(r), std::vector<std::string>{"went on"});
    r = m_client.execute("set nocount on\nupdate T set amount = 1\ndelete from T where name = N'quiet'");
    EXPECT_TRUE(r.rowCounts.empty());
    EXPECT_EQ(scalar(m_client, "set nocount off\nselect @@rowcount"), "0");
}

// A #table belongs to its session: another may have one of the same name;
// one made by a procedure or dynamic SQL goes when it ends; a procedure
// sees its caller's.
TEST_F(TestServerBatches, TemporaryTablesBelongToTheirSession)
{
    OdbcClient other;
    ASSERT_TRUE(other.connect(at(m_server)));
    ASSERT_TRUE(m_client.execute("create table #t (x int)\ninsert into #t values (1)").ok());
    ASSERT_TRUE(other.execute("create table #t (x int)\ninsert into #t values (1), (2)").ok());
    EXPECT_EQ(scalar(m_client, "select count(*) from #t"), "1");
    EXPECT_EQ(scalar(other, "select count(*) from #t"), "2");
    EXPECT_EQ(scalar(m_client, "select object_id('#t')"), "NULL"); // without tempdb.. it is not found
    EXPECT_NE(scalar(m_client, "select object_id('tempdb..#t')"), "NULL");

    ASSERT_TRUE(m_client.execute("create procedure dbo.Fill as create table #inner (y int) insert into #t values (5)").ok());
    EXPECT_EQ(scalar(m_client, "exec dbo.Fill\nexec sp_executesql N'create table #dyn (z int)'\n"
                               "select count(*) from #t where object_id('tempdb..#inner') is null "
                               "and object_id('tempdb..#dyn') is null"),
              "2");
    const auto r = m_client.execute("begin tran\ncreate table #undone (x int)\nrollback\nselect * from #undone");
    EXPECT_TRUE(r.hasError(208));
    other.disconnect();
    OdbcClient third;
    ASSERT_TRUE(third.connect(at(m_server)));
    EXPECT_EQ(scalar(third, "select object_id('tempdb..#t')"), "NULL");
}

// A column has the type of its expression, NULL or not; CASE, COALESCE and
// ISNULL convert their value to the type that precedence gives them.
TEST_F(TestServerBatches, ResultColumnsHaveTheTypesOfTheirExpressions)
{
    const struct {
        const char* sql;
        const char* type;
        const char* first; // nullptr: NULL
    } cases[] = {
        {"select mYears from T where idAr = 1", "varchar", "2002"},
        {"select amount from T where 1 = 0", "decimal(18,2)", "<none>"},
        {"select max(amount) * 2 from T where 1 = 0", "decimal(20,2)", nullptr},
        {"select count(*) from T where 1 = 0", "int", "0"},
        {"select cast(N'Привет' as varchar(10))", "varchar", "Привет"},
        {"select upper(mYears) + N'ж' from T where idAr = 2", "nvarchar", "2003ж"},
        {"select isnull(null, 'x')", "varchar", "x"},
        {"select coalesce(null, amount, 0) from T where idAr = 2", "decimal(18,2)", "0.00"},
        {"select case when idAr = 1 then amount else 2 end from T where idAr = 2", "decimal(18,2)", "2.00"},
        {"select case idAr when 2 then N'two' else mYears end from T where idAr = 1", "nvarchar", "2002"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        const auto r = m_client.execute(k.sql);
        ASSERT_TRUE(r.ok()) << r.errors.at(0).text;
        ASSERT_EQ(r.resultSets.size(), 1u);
        EXPECT_EQ(r.resultSets[0].columnTypes.at(0), k.type);
        const auto& rows = r.resultSets[0].rows;
        EXPECT_EQ(rows.empty() ? std::optional<std::string>("<none>") : rows[0][0],
                  k.first ? std::optional<std::string>(k.first) : std::nullopt);
    }
    EXPECT_TRUE(m_client.execute("select case when idAr = 1 then name else idAr end from T").hasError(245));
    EXPECT_EQ(scalar(m_client, "select coalesce(1, 1/0)"), "1"); // evaluated as far as needed
}

// sp_executesql as a remote procedure call: output parameters come back as
// RETURNVALUE tokens, the statement must be Unicode text. The transaction
// manager takes READ COMMITTED only.
TEST(TestServerRpc, OutputParametersComeBackAndTheStatementMustBeUnicode)
{
    using fondrest::tds::RpcParam;
    using fondrest::tds::RpcRequest;
    using fondrest::tds::RpcValue;
    TestServer server;
    RawClient c;
    ASSERT_TRUE(c.login(server.port()));
    constexpr std::uint8_t kRpc = 0x03, kTransactionManager = 0x0E, kReturnValue = 0xAC;
    auto call = [&](RpcValue statement, std::vector<RpcParam> more) {
        RpcRequest request;
        request.procId = fondrest::tds::kProcIdExecuteSql;
        request.params.push_back({"", 0, std::move(statement)});
        for (auto& p : more)
            request.params.push_back(std::move(p));
        EXPECT_TRUE(c.sendMessage(kRpc, fondrest::tds::encodeRpc(request)));
        return c.readReply().value_or(Bytes{});
    };
    Bytes reply = call(RpcValue::string("set @o = N'forty' + N'-two'"),
                       {{"", 0, RpcValue::string("@o nvarchar(20) output")},
                        {"@o", fondrest::tds::kRpcByRef, RpcValue::null()}});
    EXPECT_NE(std::find(reply.begin(), reply.end(), kReturnValue), reply.end());
    EXPECT_TRUE(fondrest::testing::replyHasText(reply, "forty-two"));
    reply = call(RpcValue::string("select 1", false), {});
    EXPECT_TRUE(fondrest::testing::replyHasError(reply, 214));

    fondrest::tds::TransactionRequest begin;
    begin.type = fondrest::tds::kTmBegin;
    begin.isolationLevel = 4; // serializable
    ASSERT_TRUE(c.sendMessage(kTransactionManager, fondrest::tds::encodeTransactionRequest(begin)));
    reply = c.readReply().value_or(Bytes{});
    EXPECT_TRUE(fondrest::testing::replyHasError(reply, 40517));
}
