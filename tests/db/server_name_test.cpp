/*
 * Checks parseServerName from two sides: a table pairs accepted spellings with the exact
 * ServerAddress each must give, and a list holds spellings that must throw Error. A mismatch in a
 * row does not stop its loop, so one run can report several wrong rows.
 */
#include "error.h"
#include "server_name.h"

#include <gtest/gtest.h>

namespace fondrest::db {
namespace {

struct NameCase {
    std::u16string name;
    std::u16string host;
    // 1433 when the name gives neither port nor instance, 0 when it gives an instance alone. A
    // written port wins in both cases: dbhost\FOND,1501 keeps FOND and yields 1501.
    int port;
    std::u16string instance;
};

TEST(ServerName, NamesAsAdministratorsWriteThem)
{
    const NameCase cases[] = {
        {u"", u"127.0.0.1", 1433, u""},
        {u".", u"127.0.0.1", 1433, u""},
        {u"(local)", u"127.0.0.1", 1433, u""},
        {u"(LOCAL)", u"127.0.0.1", 1433, u""},
        {u"dbhost", u"dbhost", 1433, u""},
        {u"10.0.0.5", u"10.0.0.5", 1433, u""},
        {u"dbhost,1500", u"dbhost", 1500, u""},
        {u".,1500", u"127.0.0.1", 1500, u""},
        {u"dbhost\\SQLEXPRESS", u"dbhost", 0, u"SQLEXPRESS"},
        {u".\\SQLEXPRESS", u"127.0.0.1", 0, u"SQLEXPRESS"},
        {u"(local)\\FOND", u"127.0.0.1", 0, u"FOND"},
        {u"dbhost\\FOND,1501", u"dbhost", 1501, u"FOND"},
        {u"сервер", u"сервер", 1433, u""},
        {u"tcp:dbhost,1500", u"dbhost", 1500, u""},
        {u"TCP:.", u"127.0.0.1", 1433, u""},
    };
    for (const auto& c : cases) {
        const ServerAddress a = parseServerName(c.name);
        EXPECT_EQ(a, (ServerAddress{c.host, c.port, c.instance})) << std::string(c.name.begin(), c.name.end());
    }
}

TEST(ServerName, MalformedNamesAreRefused)
{
    // 65536 is one above the largest 16-bit port.
    for (std::u16string_view name : {u"host,", u"host,0", u"host,65536", u"host,12a", u"host,-1", u"host\\",
                                     u"\\inst", u"host\\a\\b", u"host,1234567"})
        EXPECT_THROW(parseServerName(name), Error) << std::string(name.begin(), name.end());
}

} // namespace
} // namespace fondrest::db
