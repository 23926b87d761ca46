#pragma once

#include "event_loop.h"
#include "window_state.h"

#include <chrono>
#include <functional>

namespace fondrest {

// The run timer Timer1 and the rules of its ticks, over the toolkit's
// repeating timer:
// - enabling a running timer keeps its interval; once the window is closing
//   nothing starts it again;
// - no tick runs while the error box is open or after the window began to
//   close, and a tick never runs inside another one (a toolkit that
//   dispatches its timer's events while a tick processes messages gets them
//   dropped here);
// - a tick that took a whole interval or more, or during which the next
//   event came, is followed by the tick that came due meanwhile as soon as
//   the window's pending events are handled (the toolkit's timer runs once
//   at an interval of 0), and the interval runs again from that tick, so the
//   run keeps its pace of one tick per interval.
class RunTimer {
public:
    RunTimer(EventLoop& loop, const WindowState& window, std::chrono::milliseconds interval, Clock clock,
             std::function<void()> tick);
    RunTimer(const RunTimer&) = delete;
    RunTimer& operator=(const RunTimer&) = delete;

    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    std::chrono::milliseconds interval() const { return m_interval; }

    // Every event of the toolkit's timer.
    void timerEvent();

    // The error box: the toolkit's timer is stopped while it is open and
    // started again after it, unless the timer was disabled or the window
    // began to close meanwhile.
    void suspend();
    void resume();

private:
    // Starts the toolkit's timer: at once for a tick that came due,
    // otherwise at the interval.
    void start();

    EventLoop& m_loop;
    const WindowState& m_window;
    std::chrono::milliseconds m_interval;
    Clock m_clock;
    std::function<void()> m_tick;
    bool m_enabled = false;
    bool m_running = false; // the toolkit's timer
    bool m_inTick = false;
    bool m_cameDue = false;
    bool m_catchingUp = false; // the toolkit's timer runs at 0 for the tick that came due
};

} // namespace fondrest
