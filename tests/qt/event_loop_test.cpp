// Qt's event loop as the installer waits in it for the server.
#include "qt_event_loop.h"
#include "wait_contract.h"

#include <QTimer>

namespace fondrest::testing {
namespace {

TEST(QtEventLoop, BackToBackWaitsNeverLoseAWakeNorEndEarly)
{
    QTimer timer;
    qt::QtEventLoop loop(timer);
    expectBackToBackWaitsEachSeeTheirCall(loop);
}

TEST(QtEventLoop, AWaitEndsOnItsTimeoutAndOnAWakeThatCameBeforeIt)
{
    const Watchdog watchdog(std::chrono::seconds(60));
    QTimer timer;
    qt::QtEventLoop loop(timer);
    bool timedOut = false;
    QTimer::singleShot(0, [&] { timedOut = true; });
    loop.waitForWake(std::chrono::milliseconds(20)); // no wake: the timeout ends it
    EXPECT_TRUE(timedOut) << "the wait dispatches the window's events";

    // A wake whose queued call the window's own message pump ran before the
    // wait began still ends the wait.
    loop.wake();
    loop.processMessages();
    bool dispatched = false;
    QTimer::singleShot(std::chrono::hours(1), [&] { dispatched = true; });
    loop.waitForWake(std::nullopt); // would never end had the wake been lost
    EXPECT_FALSE(dispatched);
}

} // namespace
} // namespace fondrest::testing
