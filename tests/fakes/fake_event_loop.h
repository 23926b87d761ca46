#pragma once

#include "event_loop.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace fondrest::testing {

// An event loop without a window: the run timer only notes when it is
// started and stopped (a test calls Installer::timerEvent itself), pending
// messages are whatever the test puts into onProcessMessages, and a wait
// blocks on a condition variable until it is woken or its timeout passes.
// What the user does during a wait goes into duringWait, which runs at the
// start of every wait.
class FakeEventLoop : public EventLoop {
public:
    void startTimer(std::chrono::milliseconds interval) override
    {
        ++timerStarts;
        timerRunning = true;
        timerInterval = interval;
    }
    void stopTimer() override
    {
        ++timerStops;
        timerRunning = false;
    }
    void processMessages() override
    {
        ++messagePumps;
        if (onProcessMessages)
            onProcessMessages();
    }
    void waitForWake(std::optional<std::chrono::milliseconds> timeout) override
    {
        ++waits;
        if (duringWait)
            duringWait();
        std::unique_lock lock(m_mutex);
        const auto woken = [this] { return m_woken; };
        if (timeout)
            m_condition.wait_for(lock, *timeout, woken);
        else
            m_condition.wait(lock, woken);
        m_woken = false;
    }
    void wake() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_condition.notify_all();
    }

    int timerStarts = 0;
    int timerStops = 0;
    bool timerRunning = false;
    std::chrono::milliseconds timerInterval{0};
    int messagePumps = 0;
    int waits = 0;
    std::function<void()> onProcessMessages;
    std::function<void()> duringWait;

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_woken = false;
};

} // namespace fondrest::testing
