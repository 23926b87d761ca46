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
        if (m_running) {
            m_running = false;
            m_loop.stopTimer();
        }
        return;
    }
    if (m_window.closing || m_enabled)
        return;
    m_enabled = true;
    if (!m_window.errorBoxOpen) {
        m_running = true;
        m_loop.startTimer(m_interval);
    }
}

void RunTimer::timerEvent()
{
    if (!m_enabled || m_window.closing || m_window.errorBoxOpen)
        return;
    if (m_inTick) {
        m_cameDue = true;
        return;
    }
    for (;;) {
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
        if (!behind || !m_enabled || m_window.closing || m_window.errorBoxOpen)
            return;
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
    if (m_enabled && !m_running && !m_window.closing) {
        m_running = true;
        m_loop.startTimer(m_interval);
    }
}

} // namespace fondrest
