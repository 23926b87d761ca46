// Requests in flight: statements of several connections taking turns, an
// attention during a long batch, requests sent while another runs, and the
// packet status bits that abandon a message or reset the session. The ODBC
// driver sends none of this traffic at a chosen moment, so most of it goes
// over a raw socket; query timeouts go through the real client.
#include "odbc_client.h"
#include "raw_tds.h"
#include "server_client.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

using namespace fondrest::testing;

namespace {

// Runs until a row appears in `flag`, after a row 0 in `progress`; a row 1
// follows when it ends. Every loop is a statement of its own.
const char* const kSpinUntilFlagged = "declare @i int\n"
                                      "insert into progress values (0)\n"
                                      "while (select count(*) from flag) = 0\n"
                                      "begin\n"
                                      "  set @i = 0\n"
                                      "  while @i < 1000 set @i = @i + 1\n"
                                      "end\n"
                                      "insert into progress values (1)";

void createSpinTables(OdbcClient& c)
{
    ASSERT_TRUE(c.execute("create table progress (n int)\ncreate table flag (x int)").ok());
}

// Waits until the spinning batch has begun (its first row is in), asking
// through another connection: a server that ran whole batches one at a time
// would never answer while it spins.
void awaitSpinning(OdbcClient& c)
{
    c.setQueryTimeout(60); // only a hang guard
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (scalar(c, "select count(*) from progress") == "0" && std::chrono::steady_clock::now() < deadline) {
    }
    c.setQueryTimeout(0);
    ASSERT_EQ(scalar(c, "select count(*) from progress"), "1");
}

constexpr std::uint16_t kDoneError = 0x0002;
constexpr std::uint16_t kDoneAttention = 0x0020;

} // namespace

// A raw connection whose batch spins until the driver's connection sets
// the flag, caught while it spins.
class TestServerSpinningBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_other.connect(at(m_server)));
        createSpinTables(m_other);
        ASSERT_TRUE(m_spinner.login(m_server.port()));
        ASSERT_TRUE(m_spinner.sendBatch(kSpinUntilFlagged));
        awaitSpinning(m_other);
    }

    TestServer m_server;
    OdbcClient m_other;
    RawClient m_spinner;
};

TEST_F(TestServerSpinningBatch, LetsOtherConnectionsInBetweenItsStatementsAndQueuesTheNextRequest)
{
    // A second request of the spinning connection waits its turn behind the
    // first, which goes on until the other connection sets the flag.
    ASSERT_TRUE(m_spinner.sendBatch("print 'queued request answered'"));
    EXPECT_FALSE(m_spinner.replyWaiting());
    ASSERT_TRUE(m_other.execute("insert into flag values (1)").ok());
    const auto first = m_spinner.readReply();
    ASSERT_TRUE(first);
    EXPECT_EQ(finalDoneStatus(*first), 0);
    EXPECT_FALSE(replyHasText(*first, "queued request answered"));
    const auto second = m_spinner.readReply();
    ASSERT_TRUE(second);
    EXPECT_TRUE(replyHasText(*second, "queued request answered"));
    EXPECT_EQ(scalar(m_other, "select count(*) from progress"), "2");
}

TEST_F(TestServerSpinningBatch, AnAttentionCancelsItAndTheRequestsQueuedBehindIt)
{
    ASSERT_TRUE(m_spinner.sendBatch("print 'sent before the attention'"));
    ASSERT_TRUE(m_spinner.sendAttention());
    // The cancelled answer ends with a DONE of its own, then the
    // acknowledgement follows: nothing else of either request.
    const auto end = m_spinner.readReply();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->size(), 13u);
    EXPECT_EQ(finalDoneStatus(*end), 0);
    const auto ack = m_spinner.readReply();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->size(), 13u);
    EXPECT_EQ(finalDoneStatus(*ack), kDoneAttention);

    ASSERT_TRUE(m_spinner.sendBatch("print 'the connection goes on'"));
    const auto next = m_spinner.readReply();
    ASSERT_TRUE(next);
    EXPECT_TRUE(replyHasText(*next, "the connection goes on"));
    EXPECT_FALSE(replyHasText(*next, "sent before the attention"));
    EXPECT_EQ(scalar(m_other, "select count(*) from progress"), "1"); // the loop never finished
}

TEST(TestServerRequests, AQueryTimeoutCancelsALongBatchThroughTheDriver)
{
    TestServer server;
    OdbcClient c;
    ASSERT_TRUE(c.connect(at(server)));
    createSpinTables(c);
    c.setQueryTimeout(1);
    const auto r = c.execute(kSpinUntilFlagged);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors[0].sqlState, "HYT00");
    c.setQueryTimeout(0);
    EXPECT_EQ(scalar(c, "select count(*) from progress"), "1"); // begun, never finished
}

TEST(TestServerRequests, ARequestSentDuringALockWaitIsAnsweredAfterIt)
{
    TestServer server({"--lock-table", "busy"});
    RawClient c;
    ASSERT_TRUE(c.login(server.port()));
    ASSERT_TRUE(c.sendBatch("create table busy (x int)"));
    ASSERT_TRUE(c.readReply());
    ASSERT_TRUE(c.sendBatch("set lock_timeout 2000\nselect * from busy"));
    ASSERT_TRUE(c.sendBatch("print 'after the wait'"));
    const auto waited = c.readReply();
    ASSERT_TRUE(waited);
    EXPECT_TRUE(replyHasError(*waited, 1222));
    EXPECT_EQ(finalDoneStatus(*waited), kDoneError);
    const auto after = c.readReply();
    ASSERT_TRUE(after);
    EXPECT_TRUE(replyHasText(*after, "after the wait"));
}

TEST(TestServerRequests, AnAbandonedMessageGetsOneDoneAndNothingOfItRuns)
{
    TestServer server;
    RawClient c;
    ASSERT_TRUE(c.login(server.port()));
    ASSERT_TRUE(c.sendBatch("create table kept (x int)\ninsert into kept values (1), (2), (3)"));
    ASSERT_TRUE(c.readReply());

    const Bytes whole = batchBody("delete from kept");
    const Bytes head(whole.begin(), whole.begin() + 30);
    const Bytes tail(whole.begin() + 30, whole.end());
    const struct {
        const char* what;
        bool split;
    } cases[] = {{"one packet", false}, {"abandoned after its first packet", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.split) {
            ASSERT_TRUE(c.sendPacket(kRawBatch, 0, head));
            ASSERT_TRUE(c.sendPacket(kRawBatch, kRawEom | kRawIgnore, tail));
        } else {
            ASSERT_TRUE(c.sendPacket(kRawBatch, kRawEom | kRawIgnore, whole));
        }
        const auto reply = c.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->size(), 13u);
        EXPECT_EQ(finalDoneStatus(*reply), 0);
        ASSERT_TRUE(c.sendBatch("if (select count(*) from kept) = 3 print 'all rows kept'"));
        const auto check = c.readReply();
        ASSERT_TRUE(check);
        EXPECT_TRUE(replyHasText(*check, "all rows kept"));
    }
}

TEST(TestServerRequests, AResetBringsTheSessionBackToItsLoginState)
{
    TestServer server({"--database", "velmora", "--database", "other"});
    {
        RawClient setup;
        ASSERT_TRUE(setup.login(server.port()));
        ASSERT_TRUE(setup.sendBatch("create table marks (x int)"));
        ASSERT_TRUE(setup.readReply());
    }
    const Bytes resetAcknowledged = {0xE3, 0x03, 0x00, 18, 0x00, 0x00};
    const struct {
        const char* what;
        std::uint8_t status;
        bool resets;
        bool rollsBack;
    } cases[] = {
        {"no reset", kRawEom, false, false},
        {"reset", kRawEom | kRawReset, true, true},
        {"reset keeping the transaction", kRawEom | kRawResetSkipTran, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        RawClient c;
        ASSERT_TRUE(c.login(server.port()));
        ASSERT_TRUE(c.sendBatch("begin tran\ninsert into marks values (1)\ncreate table #t (x int)\n"
                                "use other\nset ansi_nulls off\nset lock_timeout 100"));
        ASSERT_TRUE(c.readReply());
        ASSERT_TRUE(c.sendBatch("if db_name() = N'velmora' print 'database reset'\n"
                                "if @@lock_timeout = -1 print 'lock timeout reset'\n"
                                "if null = null print 'ansi_nulls off' else print 'ansi_nulls on'\n"
                                "if @@trancount = 0 print 'transaction rolled back'\n"
                                "if object_id('tempdb..#t') is null print 'temporary tables dropped'",
                                k.status));
        const auto reply = c.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(replyHasText(*reply, "database reset"), k.resets);
        EXPECT_EQ(replyHasText(*reply, "lock timeout reset"), k.resets);
        EXPECT_EQ(replyHasText(*reply, "ansi_nulls on"), k.resets);
        EXPECT_EQ(replyHasText(*reply, "transaction rolled back"), k.rollsBack);
        EXPECT_EQ(replyHasText(*reply, "temporary tables dropped"), k.resets);
        EXPECT_EQ(std::search(reply->begin(), reply->end(), resetAcknowledged.begin(), resetAcknowledged.end()) ==
                      reply->begin(),
                  k.resets); // the acknowledgement opens the reply
    }
}
