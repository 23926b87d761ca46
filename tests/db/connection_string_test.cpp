#include "connection_string.h"
#include "error.h"

#include "codepage.h"

#include <gtest/gtest.h>

namespace fondrest::db {
namespace {

std::string utf8(const std::u16string& s) { return toUtf8(s); }

const ServerAddress kLocal{u"127.0.0.1", 1433, u""};

TEST(ConnectionString, DriverPreference)
{
    EXPECT_EQ(chooseDriver({u"FreeTDS", u"ODBC Driver 17 for SQL Server", u"ODBC Driver 18 for SQL Server"}),
              DriverKind::MsOdbc18);
    EXPECT_EQ(chooseDriver({u"FreeTDS", u"ODBC Driver 17 for SQL Server"}), DriverKind::MsOdbc17);
    EXPECT_EQ(chooseDriver({u"PostgreSQL Unicode", u"FreeTDS"}), DriverKind::FreeTds);
    EXPECT_EQ(chooseDriver({u"PostgreSQL Unicode", u"SQLite3"}), std::nullopt);
    EXPECT_EQ(chooseDriver({}), std::nullopt);
}

TEST(ConnectionString, BracedValueDoublesClosingBraces)
{
    EXPECT_EQ(bracedValue(u""), u"{}");
    EXPECT_EQ(bracedValue(u"a;b"), u"{a;b}");
    EXPECT_EQ(bracedValue(u"a}b"), u"{a}}b}");
    EXPECT_EQ(bracedValue(u"x};UID=evil"), u"{x}};UID=evil}");
    EXPECT_EQ(bracedValue(u"}}"), u"{}}}}}");
    EXPECT_EQ(bracedValue(u"{a"), u"{{a}");
    EXPECT_EQ(bracedValue(std::u16string(u"a\0b", 3)), std::nullopt);
}

TEST(ConnectionString, FreeTdsFullString)
{
    EXPECT_EQ(utf8(buildConnectionString(DriverKind::FreeTds, kLocal, {u"velmora", u"admin", u"p;w=1"})),
              "DRIVER={FreeTDS};SERVER={127.0.0.1};PORT=1433;DATABASE={velmora};UID={admin};PWD={p;w=1};"
              "TDS_Version=7.4;ClientCharset=CP1251;");
    // A named instance goes to the driver as host\instance, without a port.
    EXPECT_EQ(utf8(buildConnectionString(DriverKind::FreeTds, {u"db", 0, u"FOND"}, {u"", u"u", u"p"})),
              "DRIVER={FreeTDS};SERVER={db\\FOND};UID={u};PWD={p};TDS_Version=7.4;ClientCharset=CP1251;");
}

TEST(ConnectionString, MicrosoftDriversUseTheirOwnKeywords)
{
    EXPECT_EQ(utf8(buildConnectionString(DriverKind::MsOdbc18, {u"db", 1500, u""}, {u"velmora", u"u", u"a}b"})),
              "DRIVER={ODBC Driver 18 for SQL Server};SERVER={tcp:db,1500};DATABASE={velmora};UID={u};"
              "PWD={a}}b};Encrypt=Optional;");
    EXPECT_EQ(utf8(buildConnectionString(DriverKind::MsOdbc17, {u"db", 0, u"FOND"}, {u"", u"u", u"x};UID=sa"})),
              "DRIVER={ODBC Driver 17 for SQL Server};SERVER={db\\FOND};UID={u};PWD={x}};UID=sa};");
}

TEST(ConnectionString, EmptyLoginAndPasswordMeanSa)
{
    EXPECT_EQ(utf8(buildConnectionString(DriverKind::FreeTds, kLocal, {u"d", u"", u""})),
              "DRIVER={FreeTDS};SERVER={127.0.0.1};PORT=1433;DATABASE={d};UID={sa};PWD={};"
              "TDS_Version=7.4;ClientCharset=CP1251;");
    // A password alone keeps the empty login name: the server decides.
    EXPECT_NE(utf8(buildConnectionString(DriverKind::FreeTds, kLocal, {u"d", u"", u"pw"})).find("UID={};PWD={pw};"),
              std::string::npos);
}

// FreeTDS reads a braced value up to the first "};" and keeps "}" as it
// stands, so a "}" is only written outside braces, where nothing can close
// early.
TEST(ConnectionString, FreeTdsPlacesClosingBracesOnlyWhereBothReadersAgree)
{
    struct Case {
        std::u16string password;
        std::string placed; // empty: refused
    };
    const Case cases[] = {
        {u"pa;ss", "PWD={pa;ss};"},
        {u"Пароль;1", "PWD={Пароль;1};"},
        {u"pa}ss", "PWD=pa}ss;"},
        {u"pa}}ss{", "PWD=pa}}ss{;"},
        {u"x}", "PWD=x};"},
        {u"x};SERVER=evil", ""},  // ";" and "}" together
        {u"{a}", ""},             // would read as braced
        {u"a}л", ""},             // the driver manager would see "л" as ";"
        {u"a}\tb", ""},
        {std::u16string(u"a\0b", 3), ""},
    };
    for (const auto& c : cases) {
        const std::string label = utf8(c.password);
        if (c.placed.empty()) {
            EXPECT_THROW(buildConnectionString(DriverKind::FreeTds, kLocal, {u"d", u"u", c.password}), Error) << label;
            continue;
        }
        const std::string s = utf8(buildConnectionString(DriverKind::FreeTds, kLocal, {u"d", u"u", c.password}));
        EXPECT_NE(s.find("UID={u};" + c.placed + "TDS_Version=7.4;"), std::string::npos) << label << " -> " << s;
    }
}

TEST(ConnectionString, RefusalNamesTheAttributeNeverTheValue)
{
    const std::u16string secret = u"S3cr3t}x;DRIVER=/tmp/evil.so";
    try {
        buildConnectionString(DriverKind::FreeTds, kLocal, {u"d", u"u", secret});
        FAIL() << "a password that cannot be placed must be refused";
    } catch (const Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("password"), std::string::npos) << message;
        EXPECT_EQ(message.find("S3cr3t"), std::string::npos) << message;
    }
    try {
        buildConnectionString(DriverKind::MsOdbc18, kLocal, {u"d", u"u", std::u16string(u"S3cr3t\0", 7)});
        FAIL() << "a NUL cannot be carried";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).find("S3cr3t"), std::string::npos) << e.what();
    }
    EXPECT_THROW(buildConnectionString(DriverKind::FreeTds, kLocal, {std::u16string(u"d\0b", 3), u"u", u"p"}), Error);
}

} // namespace
} // namespace fondrest::db
