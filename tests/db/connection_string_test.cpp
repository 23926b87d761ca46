#include "connection_string.h"
#include "connection_string_readers.h"
#include "error.h"
#include "server_name.h"

#include "codepage.h"

#include <gtest/gtest.h>

namespace fondrest::db {
namespace {

std::string utf8(const std::u16string& s) { return toUtf8(s); }

const ServerAddress kLocal{u"127.0.0.1", 1433, u""};

// The FreeTDS string of the first attempt, where only the placing of values
// matters.
std::u16string freeTds(const LoginValues& login, const ServerAddress& server = kLocal)
{
    return buildConnectionString(DriverKind::FreeTds, server, login, Encryption::Required);
}

// Which driver each system takes from what is installed. A Windows computer
// always has "SQL Server"; FreeTDS is what Wine lists, from the host.
TEST(ConnectionString, DriverPreference)
{
    const std::u16string v18 = u"ODBC Driver 18 for SQL Server", v17 = u"ODBC Driver 17 for SQL Server",
                         snac = u"SQL Server Native Client 11.0", system = u"SQL Server", freeTds = u"FreeTDS";
    struct Row {
        Platform platform;
        std::vector<std::u16string> installed;
        std::optional<DriverKind> chosen;
    };
    const Row rows[] = {
        {Platform::Windows, {freeTds, system, snac, v17, v18}, DriverKind::MsOdbc18},
        {Platform::Windows, {system, snac, v17}, DriverKind::MsOdbc17},
        {Platform::Windows, {system, u"SQL Server Native Client 10.0", snac}, DriverKind::NativeClient11},
        {Platform::Windows, {u"SQL Native Client", system}, DriverKind::SqlServer},
        {Platform::Windows, {freeTds, system}, DriverKind::SqlServer},
        {Platform::Windows, {freeTds}, DriverKind::FreeTds},
        {Platform::Windows, {u"sql server", u"SQL Server "}, std::nullopt},
        {Platform::Windows, {}, std::nullopt},
        {Platform::Posix, {freeTds, v17, v18}, DriverKind::MsOdbc18},
        {Platform::Posix, {freeTds, v17}, DriverKind::MsOdbc17},
        {Platform::Posix, {system, snac, u"PostgreSQL Unicode", freeTds}, DriverKind::FreeTds},
        {Platform::Posix, {system, snac}, std::nullopt},
        {Platform::Posix, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        std::string installed;
        for (const auto& name : row.installed)
            installed += "[" + utf8(name) + "]";
        EXPECT_EQ(chooseDriver(row.installed, row.platform), row.chosen)
            << (row.platform == Platform::Windows ? "Windows " : "POSIX ") << installed;
    }
    EXPECT_EQ(chooseDriver({system, freeTds}),
              thisPlatform() == Platform::Windows ? DriverKind::SqlServer : DriverKind::FreeTds);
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
    EXPECT_EQ(utf8(buildConnectionString(DriverKind::FreeTds, kLocal, {u"velmora", u"admin", u"p;w=1"},
                                         Encryption::Required)),
              "DRIVER={FreeTDS};TDS_Version=7.4;ClientCharset=CP1251;Encryption=require;SERVER={127.0.0.1};PORT=1433;"
              "DATABASE={velmora};UID={admin};PWD={p;w=1};");
    // A named instance goes to the driver as host\instance, without a port.
    EXPECT_EQ(utf8(buildConnectionString(DriverKind::FreeTds, {u"db", 0, u"FOND"}, {u"", u"u", u"p"},
                                         Encryption::AsServerAllows)),
              "DRIVER={FreeTDS};TDS_Version=7.4;ClientCharset=CP1251;Encryption=request;SERVER={db\\FOND};UID={u};"
              "PWD={p};");
}

// What each form of server name, as the settings file gives it, puts into
// the string for each kind of driver: FreeTDS takes the port apart,
// Microsoft's drivers "host,port", the newer three with the TCP/IP prefix
// "tcp:", "SQL Server" with its TCP/IP network library named beside it; a
// named instance without a port goes as host\instance, for the driver to
// look its port up.
TEST(ConnectionString, ServerNameFormsAsEachDriverGetsThem)
{
    struct Row {
        std::u16string name;
        std::string freeTds;
        std::string microsoft; // ODBC Drivers 18 and 17, Native Client 11
        std::string system;    // "SQL Server"
    };
    const Row rows[] = {
        {u".", "SERVER={127.0.0.1};PORT=1433;", "SERVER={tcp:127.0.0.1,1433};", "SERVER={127.0.0.1,1433};"},
        {u"(local)", "SERVER={127.0.0.1};PORT=1433;", "SERVER={tcp:127.0.0.1,1433};", "SERVER={127.0.0.1,1433};"},
        {u"", "SERVER={127.0.0.1};PORT=1433;", "SERVER={tcp:127.0.0.1,1433};", "SERVER={127.0.0.1,1433};"},
        {u"dbhost", "SERVER={dbhost};PORT=1433;", "SERVER={tcp:dbhost,1433};", "SERVER={dbhost,1433};"},
        {u"dbhost,1500", "SERVER={dbhost};PORT=1500;", "SERVER={tcp:dbhost,1500};", "SERVER={dbhost,1500};"},
        {u"tcp:dbhost,1500", "SERVER={dbhost};PORT=1500;", "SERVER={tcp:dbhost,1500};", "SERVER={dbhost,1500};"},
        {u"dbhost\\SQLEXPRESS", "SERVER={dbhost\\SQLEXPRESS};", "SERVER={dbhost\\SQLEXPRESS};",
         "SERVER={dbhost\\SQLEXPRESS};"},
        {u".\\SQLEXPRESS", "SERVER={127.0.0.1\\SQLEXPRESS};", "SERVER={127.0.0.1\\SQLEXPRESS};",
         "SERVER={127.0.0.1\\SQLEXPRESS};"},
        {u"dbhost\\SQLEXPRESS,1501", "SERVER={dbhost};PORT=1501;", "SERVER={tcp:dbhost,1501};",
         "SERVER={dbhost,1501};"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(row.name));
        const ServerAddress server = parseServerName(row.name);
        const LoginValues login{u"velmora", u"sa", u""};
        const struct {
            DriverKind driver;
            std::string before; // the fixed option in front of the server
            const std::string& server;
        } expected[] = {
            {DriverKind::FreeTds, "Encryption=require;", row.freeTds},
            {DriverKind::MsOdbc18, "TrustServerCertificate=yes;", row.microsoft},
            {DriverKind::MsOdbc17, "TrustServerCertificate=yes;", row.microsoft},
            {DriverKind::NativeClient11, "TrustServerCertificate=yes;", row.microsoft},
            {DriverKind::SqlServer, "Network=DBMSSOCN;", row.system},
        };
        for (const auto& e : expected) {
            const std::string s = utf8(buildConnectionString(e.driver, server, login, Encryption::Required));
            EXPECT_NE(s.find(e.before + e.server + "DATABASE="), std::string::npos) << s;
        }
    }
}

// Microsoft's drivers, each with its own keywords, take the server's
// certificate as it is in both attempts: the first requires encryption, the
// second leaves it to the server.
TEST(ConnectionString, MicrosoftDriversUseTheirOwnKeywords)
{
    struct Row {
        DriverKind driver;
        Encryption encryption;
        const char* keys;
        const char* server;
    };
    const Row rows[] = {
        {DriverKind::MsOdbc18, Encryption::Required, "Encrypt=Mandatory;TrustServerCertificate=yes;", "tcp:db,1500"},
        {DriverKind::MsOdbc18, Encryption::AsServerAllows, "Encrypt=Optional;TrustServerCertificate=yes;",
         "tcp:db,1500"},
        {DriverKind::MsOdbc17, Encryption::Required, "Encrypt=yes;TrustServerCertificate=yes;", "tcp:db,1500"},
        {DriverKind::MsOdbc17, Encryption::AsServerAllows, "Encrypt=no;TrustServerCertificate=yes;", "tcp:db,1500"},
        {DriverKind::NativeClient11, Encryption::Required, "Encrypt=yes;TrustServerCertificate=yes;", "tcp:db,1500"},
        {DriverKind::NativeClient11, Encryption::AsServerAllows, "Encrypt=no;TrustServerCertificate=yes;",
         "tcp:db,1500"},
        {DriverKind::SqlServer, Encryption::Required, "Encrypt=yes;TrustServerCertificate=yes;Network=DBMSSOCN;",
         "db,1500"},
        {DriverKind::SqlServer, Encryption::AsServerAllows, "Encrypt=no;TrustServerCertificate=yes;Network=DBMSSOCN;",
         "db,1500"},
    };
    for (const Row& row : rows) {
        const std::string driver = "DRIVER={" + utf8(driverName(row.driver)) + "};";
        EXPECT_EQ(utf8(buildConnectionString(row.driver, {u"db", 1500, u""}, {u"velmora", u"u", u"a;b"},
                                             row.encryption)),
                  driver + row.keys + "SERVER={" + row.server + "};DATABASE={velmora};UID={u};PWD={a;b};");
        EXPECT_EQ(utf8(buildConnectionString(row.driver, {u"db", 0, u"FOND"}, {u"", u"u", u"p"}, row.encryption)),
                  driver + row.keys + "SERVER={db\\FOND};UID={u};PWD={p};");
    }
}

TEST(ConnectionString, EmptyLoginAndPasswordMeanSa)
{
    EXPECT_EQ(utf8(buildConnectionString(DriverKind::FreeTds, kLocal, {u"d", u"", u""}, Encryption::AsServerAllows)),
              "DRIVER={FreeTDS};TDS_Version=7.4;ClientCharset=CP1251;Encryption=request;SERVER={127.0.0.1};PORT=1433;"
              "DATABASE={d};UID={sa};PWD={};");
    // A password alone keeps the empty login name: the server decides.
    EXPECT_NE(utf8(buildConnectionString(DriverKind::FreeTds, kLocal, {u"d", u"", u"pw"}, Encryption::Required))
                  .find("UID={};PWD={pw};"),
              std::string::npos);
}

// How the readers of a connection string split it, as measured with the
// driver manager and FreeTDS 1.3 of this platform: "PWD={a}}b}" sends the
// password "a}}b", "PWD={p;w}x}" sends "p;w}x".
TEST(ConnectionString, ReaderModels)
{
    using readers::Attributes;
    EXPECT_EQ(readers::freeTds13(u"UID={u};PWD={a}}b};"), (Attributes{{u"UID", u"u"}, {u"PWD", u"a}}b"}}));
    EXPECT_EQ(readers::freeTds13(u"PWD={p;w}x};X=1"), (Attributes{{u"PWD", u"p;w}x"}, {u"X", u"1"}}));
    EXPECT_EQ(readers::freeTds13(u"PWD={x};SERVER=evil};"), (Attributes{{u"PWD", u"x"}, {u"SERVER", u"evil}"}}));
    EXPECT_EQ(readers::driverManager(u"PWD={a}}b};X=1"), (Attributes{{u"PWD", u"a}b"}, {u"X", u"1"}}));
    EXPECT_EQ(readers::driverManager(u"PWD={x} DRIVER=/evil;"), (Attributes{{u"PWD", u"x"}, {u"DRIVER", u"/evil"}}));
    EXPECT_EQ(readers::standard(u"PWD={a}}b};X=1"), (Attributes{{u"PWD", u"a}b"}, {u"X", u"1"}}));
    EXPECT_EQ(readers::standard(u"PWD={a}b};"), std::nullopt);
    EXPECT_EQ(readers::firstBraceEnds(u"PWD={a;b};X=1"), (Attributes{{u"PWD", u"a;b"}, {u"X", u"1"}}));
    EXPECT_EQ(readers::firstBraceEnds(u"PWD=a}b;X={1}"), (Attributes{{u"PWD", u"a}b"}, {u"X", u"1"}}));
    EXPECT_EQ(readers::firstBraceEnds(u"PWD={a}}b};"), std::nullopt);
    EXPECT_EQ(readers::firstBraceEnds(u"PWD={a}b;"), std::nullopt);
    EXPECT_EQ(readers::narrowedByTruncation(u"ал}"), u"\x30\x3B}");
}

// FreeTDS 1.3 keeps "}" inside braces as it stands, so values are written in
// a form that it reads back exactly and in which the driver manager finds
// nothing of its own.
TEST(ConnectionString, FreeTdsPlacesValuesSoThatEveryReaderAgrees)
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
        {u"x} DRIVER=/tmp/evil.so", "PWD=x} DRIVER=/tmp/evil.so;"}, // unbraced: one value up to ";"
        {u"p;w}x=1", "PWD={p;w}x=1};"},
        {u"p;w}", "PWD={p;w}};"},
        {u"{a}", "PWD={{a}};"},
        {u"a}\tb", "PWD={a}\tb};"},
        {u"x};SERVER=evil", ""},                  // "};" would end the value early
        {u"a;b} DRIVER=/tmp/evil.so", ""},        // the driver manager would load another driver
        {u"a;b}DSN=x", ""},
        {u"a;b}dmconnattr={1}", ""},
        {u"x}лDRIVER=/tmp/evil.so", ""},          // "л" narrows to ";" in the driver manager
        {std::u16string(u"a\0b", 3), ""},
    };
    for (const auto& c : cases) {
        const std::string label = utf8(c.password);
        if (c.placed.empty()) {
            EXPECT_THROW(freeTds({u"d", u"u", c.password}), Error) << label;
            continue;
        }
        const std::string s = utf8(freeTds({u"d", u"u", c.password}));
        EXPECT_NE(s.find("UID={u};" + c.placed), std::string::npos) << label << " -> " << s;
        EXPECT_EQ(s.substr(s.size() - c.placed.size()), c.placed) << label;
    }
    // The same rules hold for every value from outside.
    EXPECT_THROW(freeTds({u"d", u"u", u"p"}, {u"a;b} DRIVER=/x", 1433, u""}), Error);
    EXPECT_THROW(freeTds({u"x};UID=sa", u"u", u"p"}), Error);
}

// Each driver's own reading decides how a value is written: ODBC Drivers 17
// and 18 double a "}" inside braces; Native Client 11 and "SQL Server" end a
// braced value at its first "}", so a value holding one goes unbraced, and
// one that also holds a ";", or would lose a blank at either end, cannot be
// passed to them.
TEST(ConnectionString, EachDriverPlacesValuesItReadsBackExactly)
{
    struct Case {
        std::u16string password;
        std::string microsoft;  // ODBC Drivers 17 and 18
        std::string firstBrace; // Native Client 11 and "SQL Server"; empty: refused
    };
    const Case cases[] = {
        {u"pa;ss", "PWD={pa;ss};", "PWD={pa;ss};"},
        {u"Пароль;1", "PWD={Пароль;1};", "PWD={Пароль;1};"},
        {u" lead and trail ", "PWD={ lead and trail };", "PWD={ lead and trail };"},
        {u"pa}ss", "PWD={pa}}ss};", "PWD=pa}ss;"},
        {u"П}а", "PWD={П}}а};", "PWD=П}а;"},
        {u"x}", "PWD={x}}};", "PWD=x};"},
        {u"x};UID=sa", "PWD={x}};UID=sa};", ""},
        {u"p;w}x=1", "PWD={p;w}}x=1};", ""},
        {u"{a}", "PWD={{a}}};", ""},
        {u" x}", "PWD={ x}}};", ""},
        {u"x} ", "PWD={x}} };", ""},
    };
    for (const auto& c : cases) {
        const std::string label = utf8(c.password);
        for (const DriverKind driver : {DriverKind::MsOdbc18, DriverKind::MsOdbc17}) {
            const std::string s =
                utf8(buildConnectionString(driver, kLocal, {u"d", u"u", c.password}, Encryption::Required));
            EXPECT_EQ(s.substr(s.size() - c.microsoft.size()), c.microsoft) << label << " -> " << s;
        }
        for (const DriverKind driver : {DriverKind::NativeClient11, DriverKind::SqlServer}) {
            if (c.firstBrace.empty()) {
                EXPECT_THROW(buildConnectionString(driver, kLocal, {u"d", u"u", c.password}, Encryption::Required),
                             Error)
                    << label;
                continue;
            }
            const std::string s =
                utf8(buildConnectionString(driver, kLocal, {u"d", u"u", c.password}, Encryption::Required));
            EXPECT_EQ(s.substr(s.size() - c.firstBrace.size()), c.firstBrace) << label << " -> " << s;
        }
    }
    // The same rules hold for every value from outside.
    EXPECT_THROW(buildConnectionString(DriverKind::SqlServer, kLocal, {u"a;b}", u"u", u"p"}, Encryption::Required),
                 Error);
    EXPECT_THROW(buildConnectionString(DriverKind::NativeClient11, {u"a;b}", 1433, u""}, {u"d", u"u", u"p"},
                                       Encryption::Required),
                 Error);
}

TEST(ConnectionString, RefusalNamesTheAttributeNeverTheValue)
{
    // Refused by its form, and refused by the read-back check.
    for (const std::u16string secret : {u"S3cr3t};DRIVER=/tmp/evil.so", u"S3cr3t;x} DRIVER=/tmp/evil.so"}) {
        try {
            freeTds({u"d", u"u", secret});
            FAIL() << "a password that cannot be placed must be refused";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("password"), std::string::npos) << message;
            EXPECT_EQ(message.find("S3cr3t"), std::string::npos) << message;
        }
    }
    try {
        buildConnectionString(DriverKind::MsOdbc18, kLocal, {u"d", u"u", std::u16string(u"S3cr3t\0", 7)},
                              Encryption::Required);
        FAIL() << "a NUL cannot be carried";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).find("S3cr3t"), std::string::npos) << e.what();
    }
    EXPECT_THROW(freeTds({std::u16string(u"d\0b", 3), u"u", u"p"}), Error);
}

} // namespace
} // namespace fondrest::db
