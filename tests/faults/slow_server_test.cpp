// A server that stops answering in the middle of a batch, one that answers
// every request late, and one whose host vanishes from the network: the
// window stays alive while it waits, a slow server still completes the run,
// and a vanished one fails the batch instead of holding the run for ever.
//
// While a batch executes, the test's own code runs only from timers: a wait
// such as QTest::qWaitFor looks at its condition between events, and the
// event that runs a tick returns only when the tick does.
#include "faults_fixture.h"

#include "network.h"

#include <QEvent>
#include <QTimer>

#include <functional>

namespace fondrest::testing {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs `step` every few milliseconds, also while a tick waits for the server,
// until it returns true.
class Watcher {
public:
    explicit Watcher(std::function<bool()> step)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, step = std::move(step)] {
            if (step())
                m_timer.stop();
        });
        m_timer.start(2);
    }

private:
    QTimer m_timer;
};

bool label6Red(const TForm1& form)
{
    return form.Label6->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
}

TEST_F(FaultsTest, ServerStoppedMidBatchLeavesTheWindowAliveAndClosingEndsTheRun)
{
    // The first batch is refused, so the log has an entry when the window closes.
    startServer({"--refuse-batches-containing", "DROP PROCEDURE dbo.aDimGbDP"});
    writeSettings("sa", kPassword);
    showWindow();
    BoxAnswerer answerer({QMessageBox::Yes});
    form->Button1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installerBatches().size() >= 6; }, 60000));
    server->suspend();

    PaintCounter painted(form->Label6);
    bool stuck = false;
    int paintsWhenStuck = 0;
    std::size_t answered = 0;
    Watcher watcher([&] {
        if (!stuck) {
            // The batch waits, unread, at the stopped server.
            stuck = form->installer().waitingForServer() && label6Red(*form) && unreadBytesAt(server->port()) > 0;
            if (stuck) {
                // Counted now, not when the server was stopped: a batch it
                // was already answering then may still have gone through.
                answered = installerBatches().size();
                paintsWhenStuck = painted.paints;
                form->Label6->update();
            }
            return false;
        }
        if (painted.paints == paintsWhenStuck)
            return false; // the window repaints while the batch executes
        form->close();
        return true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->installer().isClosing(); }, 60000));
    EXPECT_TRUE(stuck);
    EXPECT_GT(painted.paints, paintsWhenStuck);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->installer().waitingForServer()) << "the close ends the wait";
    EXPECT_TRUE(form->installer().serverCallOutstanding()) << "the stopped server has not answered the cancel";
    EXPECT_EQ(form->engine().ErrorCount, 1);
    EXPECT_EQ(readBytes(dir / "upgrade.log"), logEntry(designedBatches().front())) << "every entry so far is on disk";
    EXPECT_EQ(answerer.boxes().size(), 1u) << "no result notice";

    // Once the server goes on, the cancelled batch returns, and nothing more
    // is sent or booked.
    server->resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->installer().serverCallOutstanding(); }, 60000));
    QTest::qWait(100);
    EXPECT_LE(installerBatches().size(), answered + 1);
    EXPECT_EQ(form->engine().ErrorCount, 1);
}

TEST_F(FaultsTest, DatabaseSwitchOfAnOpenConnectionLeavesTheWindowAliveAndClosable)
{
    // A second press after "Нет" to "Установить обновление?", the settings
    // file now naming another database: the open connection switches with a
    // round trip, which finds the server stopped.
    startServer({"--database", "velmora", "--database", "archive"});
    writeSettings("sa", kPassword);
    showWindow();
    ASSERT_EQ(press({QMessageBox::No}).size(), 1u) << "the connection is open and the run not started";
    ASSERT_TRUE(form->installer().database().UniConnection1.connected());
    writeSettings("sa", kPassword, "archive");
    server->suspend();
    const std::size_t sent = installerBatches().size();

    BoxAnswerer answerer({QMessageBox::Ok}); // "Dm.UniConnection1.Connected = true"
    PaintCounter painted(form->Label3);
    bool stuck = false;
    int paintsWhenStuck = 0;
    bool outstandingAtClose = false;
    Watcher watcher([&] {
        if (!stuck) {
            stuck = form->installer().waitingForServer() && unreadBytesAt(server->port()) > 0;
            if (stuck) {
                paintsWhenStuck = painted.paints;
                form->Label3->update();
            }
            return false;
        }
        if (painted.paints == paintsWhenStuck)
            return false; // the window repaints while the server is asked
        form->close();
        outstandingAtClose = form->installer().serverCallOutstanding();
        return true;
    });
    form->Button1->click();
    EXPECT_TRUE(stuck);
    EXPECT_GT(painted.paints, paintsWhenStuck);
    EXPECT_TRUE(form->installer().isClosing()) << "the press ended with the close, not with the server's answer";
    EXPECT_TRUE(outstandingAtClose);
    EXPECT_TRUE(form->installer().serverCallOutstanding()) << "the stopped server has not answered";
    ASSERT_EQ(answerer.boxes().size(), 1u) << "no question after the close";
    EXPECT_EQ(answerer.boxes()[0].text, QStringLiteral("Dm.UniConnection1.Connected = true"));

    server->resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->installer().serverCallOutstanding(); }, 60000));
    const std::vector<std::string> batches = installerBatches();
    ASSERT_EQ(batches.size(), sent + 1) << "nothing after the switch";
    EXPECT_EQ(batches.back(), "USE [archive]");
}

TEST_F(FaultsTest, ServerThatAnswersLateStillCompletesTheRun)
{
    // Every answer comes 30 timer intervals late.
    startServer({"--delay-ms", "300"});
    writeSettings("sa", kPassword);
    showWindow();
    int redWhileWaiting = 0;
    Watcher watcher([&] {
        redWhileWaiting += form->installer().waitingForServer() && label6Red(*form) ? 1 : 0;
        return false;
    });
    ASSERT_EQ(press({QMessageBox::Yes}).size(), 1u);
    const auto result = waitForCompletion(300000);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].text, kSuccessNotice);

    std::vector<std::string> expected{"SET LOCK_TIMEOUT 2000", "select * from sprRashWin where metka='ver'"};
    const std::vector<std::string> batches = designedBatches();
    expected.insert(expected.end(), batches.begin(), batches.end());
    EXPECT_EQ(installerBatches(), expected) << "each batch once, in order, none cut short";
    EXPECT_EQ(readBytes(dir / "upgrade.log"), "");
    EXPECT_EQ(form->engine().ErrorCount, 0);
    EXPECT_GT(redWhileWaiting, 0) << "Label6 shows that a batch is still executing";
    EXPECT_FALSE(label6Red(*form)) << "the last scan turned it black again";
}

// The driver turns TCP keep-alive on for its connection (40 s of silence,
// then a probe every 2 s, the system's count of probes): a host that is gone
// is found out about a minute after the batch was sent.
TEST_F(FaultsTest, VanishedServerHostFailsTheBatchAndTheRunEnds)
{
    PrivateNetwork network;
    if (!network.ok())
        GTEST_SKIP() << network.why();
    startServer();
    RemoteHost host(server->port());
    if (!host.ok())
        GTEST_SKIP() << host.why();
    writeSettings(fromUtf8("Server Name=" + host.address() + "," + std::to_string(host.port())
                           + "\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword=" + kPassword + "\r\n"));
    showWindow();
    BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    form->Button1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installerBatches().size() >= 10; }, 60000));
    server->suspend();

    bool vanished = false;
    std::size_t answered = 0;
    Watcher watcher([&] {
        // The whole batch has reached the server's host, which goes before
        // its answer. (A host gone before it acknowledged what was sent to it
        // is found out by TCP's retransmission timeout instead, some fifteen
        // minutes on Linux.)
        if (!form->installer().waitingForServer() || unreadBytesAt(server->port()) == 0 || unacknowledgedBytesTo(host.port()) > 0)
            return false;
        // Counted now, not when the server was stopped: a batch it was
        // already answering then may still have gone through. Stopped, it
        // has answered all it recorded, and the batch at its door is the
        // next one.
        answered = installerBatches().size();
        host.vanish();
        server->resume();
        vanished = true;
        return true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return runEnded(); }, 300000))
        << "the run did not end";
    ASSERT_TRUE(vanished);
    ASSERT_EQ(answerer.boxes().size(), 2u);
    EXPECT_EQ(answerer.boxes()[1].text, kFailureNotice);

    // The batch whose answer never came and every later one failed.
    const std::vector<std::string> batches = designedBatches();
    const std::vector<std::string> failed(batches.begin() + static_cast<long>(answered - 2), batches.end());
    EXPECT_EQ(form->engine().ErrorCount, static_cast<int>(failed.size()));
    std::string entries;
    for (const std::string& b : failed)
        entries += logEntry(b);
    EXPECT_EQ(readBytes(dir / "upgrade.log"), entries);
    EXPECT_EQ(installerBatches().size(), answered + 1) << "nothing reaches the server after its host is gone";
}

} // namespace
} // namespace fondrest::testing
