// The run timer's rules and the error box's, without a window: a fake event
// loop notes when the toolkit's timer would run, a fake clock tells how long
// a tick took, and the test plays the toolkit's timer events itself.
#include "error_box.h"
#include "fake_event_loop.h"
#include "fake_widgets.h"
#include "run_timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace fondrest::testing {
namespace {

using std::chrono::milliseconds;

class RunTimerTest : public ::testing::Test {
public:
    FakeEventLoop loop;
    WindowState window;
    milliseconds now{0};
    // What each tick does, by its number from 0; by default it takes 500 ms.
    std::function<void(int)> onTick = [this](int) { now += milliseconds(500); };
    int ticks = 0;
    RunTimer timer{loop, window, milliseconds(2000), [this] { return now; }, [this] { onTick(ticks++); }};
    FakeWidgets widgets;
    ErrorBoxGuard guard{widgets, window, timer};
};

TEST_F(RunTimerTest, EnablingARunningTimerKeepsItsIntervalAndAClosedWindowStartsNothing)
{
    timer.setEnabled(true);
    timer.setEnabled(true);
    EXPECT_EQ(loop.timerStarts, 1) << "a second start would restart the interval";
    EXPECT_EQ(loop.timerInterval, milliseconds(2000));
    timer.setEnabled(false);
    EXPECT_FALSE(loop.timerRunning);
    timer.setEnabled(true);
    EXPECT_EQ(loop.timerStarts, 2);

    window.closing = true;
    timer.setEnabled(false);
    timer.setEnabled(true);
    EXPECT_EQ(loop.timerStarts, 2);
    EXPECT_FALSE(loop.timerRunning);
    EXPECT_FALSE(timer.enabled());
}

TEST_F(RunTimerTest, TicksOfOneTimerEvent)
{
    struct Row {
        const char* name;
        std::function<void(RunTimerTest&, int)> tick; // what tick n does
        std::function<void(RunTimerTest&)> before;
        int ticks;         // run by one event of the toolkit's timer
        bool dueAtOnce;    // the next event comes as soon as the events pending are handled
    };
    const auto takes = [](int ms) {
        return [ms](RunTimerTest& t, int) { t.now += milliseconds(ms); };
    };
    const Row rows[] = {
        {"a short tick is all", takes(500), nullptr, 1, false},
        {"a tick of a whole interval: the one that came due follows at once", takes(2000), nullptr, 1, true},
        {"an event delivered inside a tick is not run inside it; the tick it stood for follows",
         [](RunTimerTest& t, int n) {
             t.now += milliseconds(500);
             if (n == 0)
                 t.timer.timerEvent();
         },
         nullptr, 1, true},
        {"a long tick that switches the timer off is not followed",
         [](RunTimerTest& t, int) {
             t.now += milliseconds(3000);
             t.timer.setEnabled(false);
         },
         nullptr, 1, false},
        {"a long tick during which the window closes is not followed",
         [](RunTimerTest& t, int) {
             t.now += milliseconds(3000);
             t.window.closing = true;
         },
         nullptr, 1, false},
        {"no tick while the error box is open", takes(500), [](RunTimerTest& t) { t.window.errorBoxOpen = true; }, 0,
         false},
        {"no tick once the window is closing", takes(500), [](RunTimerTest& t) { t.window.closing = true; }, 0, false},
        {"no tick while the timer is off", takes(500), [](RunTimerTest& t) { t.timer.setEnabled(false); }, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window = WindowState{};
        ticks = 0;
        timer.setEnabled(true);
        onTick = [this, &row](int n) { row.tick(*this, n); };
        if (row.before)
            row.before(*this);
        timer.timerEvent();
        EXPECT_EQ(ticks, row.ticks);
        EXPECT_EQ(loop.timerRunning && loop.timerInterval == milliseconds(0), row.dueAtOnce);
        timer.setEnabled(false);
    }
}

TEST_F(RunTimerTest, TheTickThatCameDueRunsAsAnEventOfItsOwnAndThePaceHolds)
{
    // Ten events of a timer whose ticks take 500 ms, but the fourth a whole
    // interval: the tick due meanwhile follows it, and the interval runs
    // again from there.
    onTick = [this](int n) { now += milliseconds(n == 3 ? 2000 : 500); };
    timer.setEnabled(true);
    std::vector<milliseconds> intervals;
    for (int event = 0; event < 10; ++event) {
        timer.timerEvent();
        intervals.push_back(loop.timerInterval);
    }
    EXPECT_EQ(ticks, 10);
    const std::vector<milliseconds> expected = {milliseconds(2000), milliseconds(2000), milliseconds(2000),
                                                milliseconds(0),    milliseconds(2000), milliseconds(2000),
                                                milliseconds(2000), milliseconds(2000), milliseconds(2000),
                                                milliseconds(2000)};
    EXPECT_EQ(intervals, expected);

    // A slow server: every tick takes longer than the interval; each is
    // followed by the next as an event of its own, never inside it.
    onTick = [this](int) {
        now += milliseconds(2500);
        EXPECT_EQ(loop.timerInterval, milliseconds(2000)) << "the tick runs from the event, not from the one before";
    };
    for (int event = 0; event < 3; ++event) {
        timer.timerEvent();
        EXPECT_EQ(loop.timerInterval, milliseconds(0));
    }
}

TEST_F(RunTimerTest, ErrorBoxHoldsTheRunUntilItsOk)
{
    timer.setEnabled(true);
    int ticksUnderTheBox = -1;
    bool timerRanUnderTheBox = true;
    widgets.duringErrorBox = [&] {
        // Whatever the toolkit dispatches under the box: no tick runs.
        timerRanUnderTheBox = loop.timerRunning;
        const int before = ticks;
        timer.timerEvent();
        ticksUnderTheBox = ticks - before;
    };
    guard.run([] { throw std::runtime_error("Нет связи с сервером"); });
    ASSERT_EQ(widgets.errorBoxes.size(), 1u);
    EXPECT_EQ(widgets.errorBoxes[0], u"Нет связи с сервером.");
    EXPECT_FALSE(timerRanUnderTheBox);
    EXPECT_EQ(ticksUnderTheBox, 0);
    EXPECT_TRUE(loop.timerRunning) << "the run goes on after OK";
    EXPECT_FALSE(window.errorBoxOpen);

    // A tick that fails shows the box from inside the tick; the timer is
    // running again afterwards.
    onTick = [this](int) {
        now += milliseconds(100);
        guard.run([] { throw std::logic_error("x"); });
    };
    widgets.duringErrorBox = nullptr;
    timer.timerEvent();
    EXPECT_EQ(widgets.errorBoxes.size(), 2u);
    EXPECT_TRUE(loop.timerRunning);
}

TEST_F(RunTimerTest, ErrorBoxRules)
{
    struct Row {
        const char* name;
        std::function<void(RunTimerTest&)> duringBox;
        bool closingBefore;
        std::size_t boxes;
        bool timerAfter;
    };
    const Row rows[] = {
        {"the box, then the timer runs on", nullptr, false, 1, true},
        {"the window closes under the box: the timer stays off",
         [](RunTimerTest& t) {
             t.window.closing = true;
             t.timer.setEnabled(false);
         },
         false, 1, false},
        {"the run is stopped under the box: the timer stays off", [](RunTimerTest& t) { t.timer.setEnabled(false); },
         false, 1, false},
        {"a closing window shows no box", nullptr, true, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window = WindowState{};
        widgets.errorBoxes.clear();
        timer.setEnabled(true);
        window.closing = row.closingBefore;
        widgets.duringErrorBox = [this, &row] {
            if (row.duringBox)
                row.duringBox(*this);
        };
        guard.run([] { throw 42; });
        ASSERT_EQ(widgets.errorBoxes.size(), row.boxes);
        if (row.boxes) {
            EXPECT_EQ(widgets.errorBoxes[0], u"Неизвестная ошибка.");
        }
        EXPECT_EQ(loop.timerRunning, row.timerAfter);
        window.closing = false;
        timer.setEnabled(false);
    }
}

} // namespace
} // namespace fondrest::testing
