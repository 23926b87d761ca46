// The installer over a window, an event loop and a database that are all
// stand-ins: the wait for the server on its worker thread, the close during
// a call, the buttons during a call, the switch of an open connection's
// database, and the progress bar's bounds.
#include "installer.h"

#include "codepage.h"
#include "fake_database.h"
#include "fake_event_loop.h"
#include "fake_view.h"
#include "fake_widgets.h"
#include "file_bytes.h"
#include "wait_contract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fondrest::testing {
namespace {

namespace fs = std::filesystem;

// Waits, outside any event loop, until `done` holds. The bound only catches
// a hang.
bool eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 60000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// A server call that stays at the server until the test lets it go or the
// call is cancelled, unless the server never answers a cancel.
class HeldCall {
public:
    void hold()
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        // Bounded only so that a fault shows as a failure rather than a hang.
        if (!m_changed.wait_for(lock, std::chrono::seconds(30),
                                [this] { return m_released || (m_cancelled && answersCancel); }))
            throw std::runtime_error("held longer than any test waits");
        if (m_cancelled && answersCancel && !m_released)
            throw std::runtime_error("Operation cancelled");
    }
    void cancel()
    {
        const std::lock_guard lock(m_mutex);
        ++cancels;
        m_cancelled = true;
        m_changed.notify_all();
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    std::atomic<bool> answersCancel{true};
    std::atomic<int> cancels{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_released = false;
    bool m_cancelled = false;
};

// The batch query: each batch is held at the server until the test lets it
// go, and then fails when `fails` says so.
class HeldQuery : public BatchQuery {
public:
    void close() override {}
    void setSql(const std::string& ansiText) override
    {
        m_sql = ansiText;
        m_current = std::make_shared<HeldCall>();
    }
    void execute() override
    {
        const std::shared_ptr<HeldCall> call = m_current;
        {
            const std::lock_guard lock(m_mutex);
            m_executed.push_back(m_sql);
        }
        call->hold();
        if (fails)
            throw std::runtime_error("refused");
    }
    void cancel() override
    {
        ++cancels;
        m_current->cancel();
    }
    bool isActive() const override { return false; }

    // The call of the batch last given; set on the window's thread before the
    // call starts.
    HeldCall* current() const { return m_current.get(); }
    std::vector<std::string> executed()
    {
        const std::lock_guard lock(m_mutex);
        return m_executed;
    }

    std::atomic<bool> fails{false};
    int cancels = 0;

private:
    std::mutex m_mutex;
    std::string m_sql;
    std::vector<std::string> m_executed;
    std::shared_ptr<HeldCall> m_current;
};

// The installer over stand-ins, with no pauses, in a folder of the test's
// own, which is also the current directory (the log goes there).
class InstallerTest : public ::testing::Test {
protected:
    InstallerTest()
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        previousDir = fs::current_path();
        fs::current_path(dir);
        widgets.onClose = [this] { installer->windowClosed(); };
    }
    ~InstallerTest() override
    {
        // Nothing may stay at the server when the installer goes.
        if (HeldCall* call = query.current())
            call->release();
        installer.reset();
        fs::current_path(previousDir);
        fs::remove_all(dir);
    }

    void make()
    {
        InstallerConfig config;
        config.pauses = Pauses{0, 0, 0, 0};
        config.settingsPath = dir / "zorak.dll";
        config.sleep = [](int) {};
        installer = std::make_unique<Installer>(widgets, loop, config,
                                                DatabaseParts{&connection, &versionQuery, &query});
    }

    // A run under way over a script of two batches.
    void startRun()
    {
        make();
        ScriptEngine& engine = installer->engine();
        engine.loadScripts(u"\r\nGO\r\nselect 1\r\nGO\r\nselect 2\r\nGO\r\n##END##", u"");
        engine.LogFile.create(dir / "upgrade.log");
        installer->view().setTimerEnabled(true);
    }

    void writeSettings(const std::string& text) { std::ofstream(dir / "zorak.dll", std::ios::binary) << text; }

    const fs::path dir = fs::temp_directory_path()
        / ("fondrest-session-" + std::to_string(::getpid()) + "-"
           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path previousDir;
    FakeWidgets widgets;
    FakeEventLoop loop;
    FakeConnection connection;
    FakeVersionQuery versionQuery;
    HeldQuery query;
    std::unique_ptr<Installer> installer;
};

TEST_F(InstallerTest, BackToBackWaitsNeverLoseAWakeNorEndEarly)
{
    expectBackToBackWaitsEachSeeTheirCall(loop);
}

TEST_F(InstallerTest, ClosingWhileABatchIsAtTheServerCancelsItOnceAndBooksNothing)
{
    for (const bool serverAnswersTheCancel : {true, false}) {
        SCOPED_TRACE(serverAnswersTheCancel ? "the server answers the cancel" : "the server never answers");
        query.fails = true; // were it booked, the log would show it
        const std::size_t sentBefore = query.executed().size();
        startRun();
        loop.duringWait = [this, serverAnswersTheCancel] {
            query.current()->answersCancel = serverAnswersTheCancel;
            if (!installer->isClosing())
                widgets.closeWindow(); // the close box
        };
        installer->timerEvent();

        EXPECT_TRUE(installer->isClosing());
        EXPECT_FALSE(installer->waitingForServer()) << "the close ends the wait at once";
        EXPECT_EQ(query.cancels, 1);
        EXPECT_EQ(query.current()->cancels, 1);
        EXPECT_EQ(installer->engine().ErrorCount, 0) << "the batch's fate is left to the server";
        EXPECT_EQ(readBytes(dir / "upgrade.log"), "");
        EXPECT_TRUE(widgets.notices.empty());
        EXPECT_FALSE(loop.timerRunning);
        installer->timerEvent(); // no tick after the close

        if (serverAnswersTheCancel) {
            EXPECT_TRUE(eventually([&] { return !installer->serverCallOutstanding(); }));
        } else {
            EXPECT_TRUE(installer->serverCallOutstanding()) << "the program must end without waiting for it";
            query.current()->release();
            EXPECT_TRUE(eventually([&] { return !installer->serverCallOutstanding(); }));
        }
        EXPECT_EQ(query.executed().size(), sentBefore + 1);
        EXPECT_EQ(installer->engine().ErrorCount, 0);
        installer.reset();
        widgets = FakeWidgets{};
        widgets.onClose = [this] { installer->windowClosed(); };
        query.cancels = 0;
    }
}

TEST_F(InstallerTest, ButtonsDoNothingWhileABatchIsAtTheServer)
{
    query.fails = true;
    startRun();
    ScriptEngine& engine = installer->engine();
    loop.duringWait = [&] {
        installer->Button3Click(); // "1": would extract and empty the next batch
        installer->Button2Click(); // "2": would send a second batch on the connection
        installer->Button5Click(); // "Стоп"
        installer->Button1Click(); // "Выполнить"
        query.current()->release();
    };
    installer->timerEvent();
    EXPECT_EQ(query.executed(), std::vector<std::string>{"select 1"});
    EXPECT_EQ(readBytes(dir / "upgrade.log"), "\r\nERROR\r\nselect 1\r\n") << "the entry holds the batch that was sent";
    EXPECT_EQ(engine.ErrorCount, 1);
    EXPECT_TRUE(installer->timerEnabled());
    EXPECT_TRUE(widgets.errorBoxes.empty());
    EXPECT_EQ(versionQuery.opens, 0);

    // The next tick sends the next batch, which "1" would have taken away.
    loop.duringWait = [&] { query.current()->release(); };
    installer->timerEvent();
    EXPECT_EQ(query.executed(), (std::vector<std::string>{"select 1", "select 2"}));

    // Between calls the buttons work.
    installer->Button5Click();
    EXPECT_FALSE(installer->timerEnabled());
}

TEST_F(InstallerTest, TickDuringAnotherCallFindsTableQBusy)
{
    // "2" pressed between ticks sends the batch buffer; a tick that comes due
    // while it is at the server must neither extract nor send anything.
    startRun();
    ScriptEngine& engine = installer->engine();
    engine.LMDMemo2.setText(u"select 0");
    loop.duringWait = [&] {
        installer->timerEvent();
        query.current()->release();
    };
    installer->Button2Click();
    EXPECT_EQ(query.executed(), std::vector<std::string>{"select 0"});
    EXPECT_EQ(widgets.label6Colour, kRed);
    loop.duringWait = [&] { query.current()->release(); };
    installer->timerEvent();
    EXPECT_EQ(query.executed(), (std::vector<std::string>{"select 0", "select 1"}));
}

// An open connection whose database switch is held at the server.
class HeldConnection : public FakeConnection {
public:
    void setDatabase(const std::string& value) override
    {
        if (connected()) {
            thread = std::this_thread::get_id();
            if (holds)
                call.hold();
        }
        FakeConnection::setDatabase(value);
    }
    void cancel() override
    {
        FakeConnection::cancel();
        call.cancel();
    }

    std::thread::id thread;
    bool holds = false;
    HeldCall call;
};

TEST_F(InstallerTest, SwitchingTheDatabaseOfAnOpenConnectionWaitsLikeEveryCall)
{
    // A second press after "Нет" to "Установить обновление?", with a settings
    // file that now names another database.
    writeSettings("Server Name=.\r\nDatabase Name=другая\r\n");
    for (const bool closeMeanwhile : {false, true}) {
        SCOPED_TRACE(closeMeanwhile ? "the window closes meanwhile" : "the server answers");
        InstallerConfig config;
        config.pauses = Pauses{0, 0, 0, 0};
        config.settingsPath = dir / "zorak.dll";
        config.sleep = [](int) {};
        auto held = std::make_unique<HeldConnection>();
        held->isConnected = true;
        held->holds = closeMeanwhile;
        versionQuery = FakeVersionQuery{};
        widgets = FakeWidgets{};
        widgets.onClose = [this] { installer->windowClosed(); };
        installer = std::make_unique<Installer>(widgets, loop, config, DatabaseParts{held.get(), &versionQuery, &query});
        loop.waits = 0;
        loop.duringWait = [&] {
            if (closeMeanwhile && !installer->isClosing())
                widgets.closeWindow();
        };

        installer->Button1Click();
        ASSERT_TRUE(eventually([&] { return !installer->serverCallOutstanding(); }));
        EXPECT_NE(held->thread, std::thread::id()) << "the server was asked";
        EXPECT_NE(held->thread, std::this_thread::get_id()) << "the switch ran on the window's thread";
        if (!closeMeanwhile) {
            EXPECT_EQ(held->database, "другая");
            EXPECT_EQ(versionQuery.opens, 1);
            EXPECT_EQ(widgets.questions, std::vector<std::u16string>{u"Установить обновление?"});
        } else {
            EXPECT_GE(loop.waits, 1);
            EXPECT_EQ(held->cancels, 1);
            EXPECT_EQ(held->database, "velmora");
            EXPECT_EQ(versionQuery.opens, 0) << "the press ends with the close";
            EXPECT_TRUE(widgets.questions.empty());
        }
        installer.reset();
    }
}

TEST_F(InstallerTest, ProgressBarStaysWithinItsRange)
{
    struct Row {
        const char* name;
        int max;
        int pos;
        int laterMax; // 0: the maximum is not changed again
        std::pair<int, int> shown; // position, maximum
    };
    const Row rows[] = {
        {"a position past the maximum stands full", 100, 150, 0, {100, 100}},
        {"a negative position stands empty", 100, -5, 0, {0, 100}},
        {"tick 38: 4016 against a maximum of 14", 14, 4016, 0, {14, 14}},
        {"a maximum that drops below the position leaves the bar full", 4027, 4016, 14, {14, 14}},
        {"a raised maximum keeps the position", 14, 14, 100, {14, 100}},
        {"a maximum of 0 is never a busy bar", 0, 5, 0, {0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        make();
        WorkflowView& view = installer->view();
        view.setProgressMax(row.max);
        view.setProgressPos(row.pos);
        if (row.laterMax)
            view.setProgressMax(row.laterMax);
        EXPECT_EQ(widgets.progress, row.shown);
        EXPECT_EQ(view.progressMax(), std::max(row.laterMax ? row.laterMax : row.max, 0));
    }
}

TEST_F(InstallerTest, AClosingWindowShowsAndAsksNothing)
{
    make();
    widgets.answers = {true, true};
    widgets.closeWindow();
    WorkflowView& view = installer->view();
    view.showNotice(u"Oбновление установлено успешно.");
    EXPECT_FALSE(view.askQuestion(u"Установить обновление?"));
    EXPECT_TRUE(widgets.notices.empty());
    EXPECT_TRUE(widgets.questions.empty());
    EXPECT_EQ(view.waitForServer([] { ADD_FAILURE() << "no call after the close"; }, [] {}),
              ServerWait::WindowClosed);
}

} // namespace
} // namespace fondrest::testing
