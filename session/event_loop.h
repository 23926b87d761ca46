#pragma once

#include <chrono>
#include <optional>

namespace fondrest {

// What the installer's rules need of a window toolkit's event loop. Each
// window implements it with its own loop; everything here is called on the
// window's thread except wake().
class EventLoop {
public:
    virtual ~EventLoop() = default;

    // The run timer (Timer1): a repeating timer whose every event the window
    // passes to Installer::timerEvent. Starting a started timer restarts it
    // at the new interval; at an interval of 0 its event comes as soon as the
    // messages pending then have been handled.
    virtual void startTimer(std::chrono::milliseconds interval) = 0;
    virtual void stopTimer() = 0;

    // Dispatches the messages that are pending now, then returns.
    virtual void processMessages() = 0;

    // Dispatches the window's messages until wake() has been called or the
    // timeout (none: no timeout) has passed. A wake() that came while no wait
    // was running ends the next wait at once, so none is ever lost; several
    // wakes may end one wait or more than one, and the caller checks what
    // it waited for after every return.
    virtual void waitForWake(std::optional<std::chrono::milliseconds> timeout) = 0;
    // Ends the wait that runs or the next one. Safe from any thread.
    virtual void wake() = 0;
};

} // namespace fondrest
