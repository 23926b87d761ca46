#include "run_timer.h"

#include <utility>

namespace fondrest {

RunTimer::RunTimer(EventLoop& loop, const WindowState& window, std::chrono::milliseconds interval, Clock clock,
                   std::function<void()> tick)
    : m_loop(loop)
    , m_window(window)
    , m_interval(interval)
    , m_clock(std::move(clock))
    , m_tick(std::move(tick))
{
}

void RunTimer::setEnabled(bool enabled)
{
    if (!enabled) {
        m_enabled = false;
        m_catchingUp = false;
        suspend();
        return;
    }
    if (m_window.closing || m_enabled)
        return;
    m_enabled = true;
    if (!m_window.errorBoxOpen)
        start();
}

void RunTimer::timerEvent()
{
    if (!m_enabled || m_window.closing || m_window.errorBoxOpen)
        return;
    if (m_inTick) {
        m_cameDue = true;
        return;
    }
    if (m_catchingUp) {
        // The tick that came due: the interval runs again from here.
        m_catchingUp = false;
        start();
    }
    m_cameDue = false;
    const std::chrono::milliseconds started = m_clock();
    m_inTick = true;
    try {
        m_tick();
    } catch (...) {
        m_inTick = false;
        throw;
    }
    m_inTick = false;
    const bool behind = m_cameDue || m_clock() - started >= m_interval;
    if (behind && m_running && !m_window.closing && !m_window.errorBoxOpen) {
        // The tick that came due meanwhile runs as soon as the window's
        // pending events have been handled, as an event of its own.
        m_catchingUp = true;
        start();
    }
}

void RunTimer::suspend()
{
    if (m_running) {
        m_running = false;
        m_loop.stopTimer();
    }
}

void RunTimer::resume()
{
    if (m_enabled && !m_running && !m_window.closing)
        start();
}

void RunTimer::start()
{
    m_running = true;
    m_loop.startTimer(m_catchingUp ? std::chrono::milliseconds::zero() : m_interval);
}

} // namespace fondrest
