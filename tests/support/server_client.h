#pragma once

// Small helpers for tests that talk to a test server through their own
// ODBC client.

#include "odbc_client.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <string>

namespace fondrest::testing {

// Client options that reach the server with its default login and database.
inline OdbcConnectOptions at(const TestServer& server)
{
    OdbcConnectOptions o;
    o.port = server.port();
    return o;
}

// The first column of the first row of the first result set, "NULL" for a
// NULL and "<no row>" when there is none; a failing statement fails the test.
inline std::string scalar(OdbcClient& c, const std::string& sql)
{
    const auto r = c.execute(sql);
    EXPECT_TRUE(r.ok()) << sql << ": " << (r.errors.empty() ? "" : r.errors[0].text);
    if (r.resultSets.empty() || r.resultSets[0].rows.empty())
        return "<no row>";
    return r.resultSets[0].rows[0][0].value_or("NULL");
}

} // namespace fondrest::testing
