#include "encryption.h"

#include <gtest/gtest.h>

namespace fondrest::db {
namespace {

// The diagnostics of failed connects that required encryption, as the
// drivers report them (Microsoft's, which do not run here, by their
// SQLSTATEs, which alone decide); only a failure before the server spoke of
// the login, and not the login timeout, leads to the attempt without
// required encryption, with every driver.
TEST(EncryptionAttempts, ASecondAttemptFollowsOnlyAFailureBeforeTheLogin)
{
    using Records = std::vector<odbc::DiagRecord>;
    struct Row {
        const char* what;
        Records failure;
        bool secondAttempt;
    };
    const Row rows[] = {
        {"FreeTDS, a server that cannot encrypt", {{"08001", 0, u""}, {"01000", 20002, u""}}, true},
        {"FreeTDS, nothing listening", {{"08S01", 20009, u""}, {"08001", 0, u""}}, true},
        {"FreeTDS, the login refused", {{"42000", 18456, u""}, {"08001", 0, u""}}, false},
        {"FreeTDS, the database missing", {{"42000", 4060, u""}, {"08001", 0, u""}}, false},
        {"FreeTDS, the login timeout", {{"HYT00", 0, u""}, {"08001", 0, u""}}, false},
        {"Microsoft, the login refused", {{"28000", 18456, u""}}, false},
        {"Microsoft, a server that cannot encrypt", {{"08001", 21, u""}}, true},
        {"Microsoft, a certificate the computer does not trust", {{"08001", -2146893019, u""}}, true},
        {"Microsoft, the login timeout", {{"HYT00", 0, u""}}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(mayLackEncryption(row.failure), row.secondAttempt) << row.what;
}

} // namespace
} // namespace fondrest::db
