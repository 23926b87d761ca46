#pragma once

#include "event_loop.h"
#include "server_waiter.h"
#include "window_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace fondrest::testing {

// Ends the process when the test it guards hangs: a wait whose wake was lost
// would otherwise sit until the test runner's own timeout. The bound only
// catches a hang.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                std::fprintf(stderr, "watchdog: the test hung (a wait was never woken)\n");
                std::_Exit(3);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// The loop under test, counting the waits that have returned, so that a call
// can tell when the window's thread has looked at it.
class CountingLoop : public EventLoop {
public:
    explicit CountingLoop(EventLoop& loop) : m_loop(loop) {}
    void startTimer(std::chrono::milliseconds interval) override { m_loop.startTimer(interval); }
    void stopTimer() override { m_loop.stopTimer(); }
    void processMessages() override { m_loop.processMessages(); }
    void waitForWake(std::optional<std::chrono::milliseconds> timeout) override
    {
        m_loop.waitForWake(timeout);
        ++returns;
    }
    void wake() override { m_loop.wake(); }

    std::atomic<int> returns{0};

private:
    EventLoop& m_loop;
};

// Hundreds of calls waited for back to back on `loop`, the way the installer
// waits for the server. Each call stores its result or throws. Some calls
// return at once, before the window's thread has begun to wait. Others wake
// the window's thread half-way, as a late wake of an earlier call would, and
// go on only once it has looked; and before some waits the loop gets a wake
// that belongs to no call. Every wait must end with its own call's result or
// error in place, and none may hang.
inline void expectBackToBackWaitsEachSeeTheirCall(EventLoop& inner, int count = 400)
{
    const Watchdog watchdog(std::chrono::seconds(60));
    CountingLoop loop(inner);
    WindowState window;
    // No sign during these waits: they would end on its timeout, not on a wake.
    ServerWaiter waiter(loop, window, steadyClock(), std::chrono::hours(1), [] {});
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        if (i % 4 == 0)
            loop.wake();
        int result = -1;
        const bool throws = i % 5 == 4;
        const auto call = [&loop, &result, throws, i] {
            if (i % 2) {
                const int looked = loop.returns;
                loop.wake();
                for (int spin = 0; spin < 2000 && loop.returns == looked; ++spin)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (throws)
                throw std::runtime_error("refused " + std::to_string(i));
            result = i;
        };
        try {
            EXPECT_EQ(waiter.wait(call, [] {}), ServerWait::Answered);
            EXPECT_FALSE(throws) << "the wait ended before the call's error was kept";
            EXPECT_EQ(result, i) << "the wait ended before the call had stored its result";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(throws);
            EXPECT_EQ(std::string(e.what()), "refused " + std::to_string(i));
        }
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_FALSE(waiter.outstanding());
}

} // namespace fondrest::testing
