// The T-SQL subset of the test server: one table of statements and what the
// client must see for each, on a small fixture.
#include "odbc_client.h"
#include "server_client.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>

using fondrest::testing::OdbcClient;
using fondrest::testing::TestServer;

namespace {

const char* kFixture = R"(
CREATE TABLE T (
  IdAr INT NULL,
  mYears VARCHAR(4) NULL,
  name NVARCHAR(20) NOT NULL DEFAULT '',
  code CHAR(4) NULL,
  amount DECIMAL(18,2) NULL,
  cash MONEY NULL
)
INSERT INTO T (idAr, mYears, name, amount) VALUES (1, '2002', N'Альфа', 10.25), (2, '2003', N'beta', NULL)
INSERT INTO T (idar, myears, name, amount) VALUES (NULL, '2004', N'gamma', -3.5)
)";

struct Case {
    const char* sql;
    std::optional<std::string> first; // first cell of the last result set; nullopt: NULL
    int error = 0;                    // native error the batch must report
};

const Case kCases[] = {
    {"select 1 + NULL", std::nullopt},
    {"select 0.1 + 0.2", "0.3"},
    {"select amount + 0.005 from T where idAr = 1", "10.255"},
    {"select 1234567890123.45 + 0.10 - 0.05", "1234567890123.50"},
    {"select 7 / 2, 7 % 2", "3"},
    {"select N'a' + 'b' + N'в'", "abв"},
    {"select count(*) from T", "3"},
    {"select count(*) from T where mYears = '2002' or (idAr is null and amount < 0)", "2"},
    {"select count(*) from T where idAr is not null and not (amount is null)", "1"},
    {"select count(*) from T where idAr in (2, 3) or name like 'ga%'", "2"},
    {"select top 1 name from T order by idAr desc", "beta"},
    {"select name from T order by mYears desc", "gamma"},
    {"select sum(amount), min(amount), max(amount) from T", "6.75"},
    {"select NAME from t where NAME = N'АЛЬФА'", "Альфа"},
    {"select T.name from dbo.T where T.idAr = 2", "beta"},
    {"select name from T where code is null and name = ''", "<no row>"},
    {"/* block /* nested */ */ select 5 -- trailing", "5"},
    {"SET QUOTED_IDENTIFIER OFF\nselect \"double\"", "double"},
    {"SET QUOTED_IDENTIFIER ON\nselect \"name\" from T where idAr = 2", "beta"},
    {"SET NOCOUNT ON\nSET ARITHABORT ON\nSET TEXTSIZE 2147483647\nselect 1", "1"},
    {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED\nselect 1", "1"},
    {"set transaction isolation level read committed; set transaction isolation level serializable select 2",
     "<no row>", 40517},
    {"set transaction isolation level read uncommitted", "<no row>", 40517},
    {"set transaction isolation level snapshot", "<no row>", 40517},
    {"SET TRANSACTION ISOLATION LEVEL DIRTY", "<no row>", 102},
    {"declare @x int = 2\nset @x = @x * 3\nselect @x", "6"},
    {"select (select mYears from T where idAr = 2)", "2003"},
    {"select (select mYears from T where idAr = 99)", std::nullopt},
    {"select case when 1 = 1 then 'y' else 'n' end", "y"},
    {"select isnull(amount, 0) from T where idAr = 2", "0.00"},
    {"IF OBJECT_ID(N'dbo.T', 'U') IS NOT NULL select 'table'", "table"},
    {"IF OBJECT_ID(N'T', 'P') IS NULL select 'no procedure'", "no procedure"},
    {"EXEC sp_executesql N'select ''quoted'' + N''Ж'''", "quotedЖ"},
    {"EXEC sp_executesql N'select @a + 1', N'@a int', @a = 41", "42"},
    {"select nosuch from T", "<no row>", 207},
    {"select * from Missing", "<no row>", 208},
    {"select frobnicate(1)", "<no row>", 195},
    {"select 1 +", "<no row>", 102},
    {"MERGE T USING X", "<no row>", 102},
    {"select 'unclosed", "<no row>", 105},
    {"select 1 / 0", "<no row>", 8134},
    {"insert into T (idAr) values ('x1')", "<no row>", 245},
    {"insert into T (code) values ('toolong')", "<no row>", 8152},
    {"insert into T (name) values (NULL)", "<no row>", 515},
    {"insert into T (amount) values (12345678901234567.5)", "<no row>", 8115},
    {"select @undeclared", "<no row>", 137},
    {"EXEC dbo.NoSuchProc 1", "<no row>", 2812},
};

// Types and arithmetic as the server has them: integers overflow at their
// width, decimals take the precision and scale of the operator's rules (an
// integer constant widens to the digits it has, an int variable to 10), and
// a string meeting a number converts to the number's type.
const Case kTypeCases[] = {
    {"select 2147483647 + 1", "<no row>", 8115},
    {"select cast(2147483647 as bigint) + 1", "2147483648"},
    {"select 2147483648 + 1", "2147483649"}, // a constant past int is decimal
    {"select cast(32767 as smallint) + 1", "32768"},
    {"select cast(255 as tinyint) + cast(1 as tinyint)", "<no row>", 8115},
    {"select cast(300 as tinyint)", "<no row>", 220},
    {"declare @s smallint = 40000", "<no row>", 220},
    {"select 1.00/3*1000000", "333333.000000"},
    {"declare @three int = 3, @million int = 1000000 select 1.00/@three*@million", "333333.3333333000000"},
    {"declare @d decimal(18,2) = 1.00/3*1000000 select @d", "333333.00"},
    {"declare @three int = 3 declare @d decimal(18,2) = 1.00/@three*1000000 select @d", "333333.33"},
    {"select 1 / convert(numeric(2,1), 3)", "0.333333"},
    {"select cast(1.67574 as decimal(38,10)) / cast(10000 as decimal(38,10))", "0.000167"},
    {"select cast(2 as decimal(38,0)) * cast(0.5 as decimal(38,37))", "1.000000"},
    {"select 12345678901234567890.123456789 * 1000", "12345678901234567890123.456789000"},
    {"select 99999999999999999999999999999999999999 + 1", "<no row>", 8115},
    {"create table Big (v decimal(38,10)) insert into Big values (1234567890123456789012345678.0123456789) "
     "select v from Big",
     "1234567890123456789012345678.0123456789"},
    {"select v * 1 from Big", "1234567890123456789012345678.01234568"}, // decimal(40,10) cut to (38,8)
    {"select avg(amount) from T", "3.375000"},
    {"select cast(10 as money) / 3", "3.3333"},
    {"select '1.5' + 1", "<no row>", 245},
    {"select '1.5' + 1.0", "2.5"},
    {"select '12' + 1", "13"},
    {"select count(*) from T where mYears = 2003", "1"},
    {"select cast('' as int)", "0"},
    {"select cast('x' as decimal(5,2))", "<no row>", 8114},
    {"select 'a' - 'b'", "<no row>", 8117},
    {"select cast(N'日本' as varchar(10))", "??"},
    {"select cast(12345 as varchar(2))", "*"},
    {"select cast('abc' as char(5)) + '|'", "abc  |"},
};

// Text under Cyrillic_General_CI_AS, OBJECT_ID's schema and ISNULL's type.
const Case kNameAndTextCases[] = {
    {"select upper(N'ёлка жук'), lower(N'ЁЛКА')", "ЁЛКА ЖУК"},
    {"select lower(N'ЁЛКА Ґ')", "ёлка ґ"},
    {"select count(*) from T where name like N'_льфа'", "1"},
    {"select count(*) from T where name like N'[а-я]%' or name like N'[^a-f]%'", "2"},
    {"select case when N'ЁЖ' = N'ёж' then 'same' end", "same"},
    {"select case when N'ёж' = N'еж' then 'same' else 'differ' end", "differ"},
    {"select case when object_id('[dbo].[T]') = object_id('T') and object_id(N'velmora.dbo.T') = object_id('T') "
     "and object_id('velmora..T') = object_id('T') then 'same' end",
     "same"},
    {"select object_id('other.T')", std::nullopt},
    {"select object_id('nosuchdb.dbo.T')", std::nullopt},
    {"declare @s varchar(3) select isnull(@s, 'abcdef')", "abc"},
    {"declare @i int select isnull(@i, 2.7)", "2"},
    {"select isnull(code, 'toolongvalue') from T where idAr = 1", "tool"},
    {"declare @i int select isnull(@i, 'x')", "<no row>", 245},
};

std::string firstCell(const fondrest::testing::OdbcBatchResult& r, std::optional<std::string>& cell)
{
    if (r.resultSets.empty() || r.resultSets.back().rows.empty()) {
        cell = "<no row>";
        return {};
    }
    cell = r.resultSets.back().rows[0][0];
    return {};
}

void expectCases(OdbcClient& client, const Case* begin, const Case* end)
{
    for (const Case* k = begin; k != end; ++k) {
        SCOPED_TRACE(k->sql);
        const auto r = client.execute(k->sql);
        if (k->error) {
            EXPECT_TRUE(r.hasError(k->error)) << (r.errors.empty() ? "no error" : r.errors[0].text);
            continue;
        }
        EXPECT_TRUE(r.ok()) << r.errors.at(0).text;
        std::optional<std::string> cell;
        firstCell(r, cell);
        EXPECT_EQ(cell, k->first);
    }
}

} // namespace

class TestServerTsql : public ::testing::Test {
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

TEST_F(TestServerTsql, StatementsGiveTheResultsAndErrorsOfTheServer)
{
    expectCases(m_client, std::begin(kCases), std::end(kCases));
    // None of the failing inserts left a row behind.
    EXPECT_EQ(m_client.execute("select count(*) from T").resultSets.at(0).rows.at(0).at(0), "3");
}

TEST_F(TestServerTsql, TypesArithmeticAndConversionsAreTheServers)
{
    expectCases(m_client, std::begin(kTypeCases), std::end(kTypeCases));
}

TEST_F(TestServerTsql, TextComparesAndNamesResolveAsOnTheServer)
{
    expectCases(m_client, std::begin(kNameAndTextCases), std::end(kNameAndTextCases));
}

// ORDER BY under Cyrillic_General_CI_AS: alphabetical without regard to
// case, Latin first, Ё with Е (after it when the rest is equal).
TEST_F(TestServerTsql, CyrillicSortsAsTheServersCollation)
{
    ASSERT_TRUE(m_client
                    .execute("CREATE TABLE W (word NVARCHAR(20)) INSERT INTO W VALUES (N'яма'), (N'Ёж'), (N'ель'), "
                             "(N'ёлка'), (N'abc'), (N'Жук'), (N'еда'), (N'Яблоко'), (N'ежевика'), (N'еж')")
                    .ok());
    const auto r = m_client.execute("SELECT word FROM W ORDER BY word");
    ASSERT_TRUE(r.ok());
    std::vector<std::string> words;
    for (const auto& row : r.resultSets.at(0).rows)
        words.push_back(row.at(0).value_or("NULL"));
    EXPECT_EQ(words, (std::vector<std::string>{"abc", "еда", "еж", "Ёж", "ежевика", "ёлка", "ель", "Жук", "Яблоко",
                                               "яма"}));
}

TEST_F(TestServerTsql, ChangesRowsAndReportsCounts)
{
    auto r = m_client.execute(
        "UPDATE T SET amount = amount + 1, code = (SELECT mYears FROM T WHERE idAr = 2) WHERE IDAR = 1 OR idAr = 2");
    ASSERT_TRUE(r.ok()) << r.errors.at(0).text;
    EXPECT_EQ(r.rowCounts, (std::vector<long>{2}));
    r = m_client.execute("select amount, code from T where idAr = 1");
    EXPECT_EQ(r.resultSets.at(0).rows.at(0), (std::vector<std::optional<std::string>>{"11.25", "2003"}));

    r = m_client.execute("DELETE FROM T WHERE amount IS NULL\nINSERT INTO T (idAr) VALUES (5)\nselect name, cash from T where idAr = 5");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.resultSets.at(0).rows.at(0), (std::vector<std::optional<std::string>>{"", std::nullopt}));
    r = m_client.execute("DROP TABLE T\nselect count(*) from T");
    EXPECT_TRUE(r.hasError(208));
}

TEST_F(TestServerTsql, ParametersArriveThroughSpExecutesql)
{
    // A statement with bound parameters reaches the server as an RPC call.
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string conn = "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=" + std::to_string(m_server.port()) +
                       ";DATABASE=velmora;UID=sa;PWD=;TDS_Version=7.4;ClientCharset=UTF-8";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(conn.data()), SQL_NTS,
                                               nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLINTEGER key = 2;
    SQLLEN keyInd = 0;
    char name[] = "beta";
    SQLLEN nameInd = SQL_NTS;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, &keyInd);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, sizeof name, &nameInd);
    const char* sql = "select mYears from T where idAr = ? and name = ?";
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    std::string diag;
    {
        SQLCHAR state[6], text[512];
        SQLINTEGER native;
        SQLSMALLINT len;
        for (SQLSMALLINT i = 1; SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, i, state, &native, text, 512, &len)); ++i)
            diag += reinterpret_cast<char*>(text);
    }
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << diag;
    char out[16] = {};
    SQLLEN outInd = 0;
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    SQLGetData(stmt, 1, SQL_C_CHAR, out, sizeof out, &outInd);
    EXPECT_STREQ(out, "2003");
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);

    const auto t = m_server.transcript();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().kind, "rpc");
}
