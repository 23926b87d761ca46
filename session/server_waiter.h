#pragma once

#include "event_loop.h"
#include "script_engine.h"
#include "server_call.h"
#include "window_state.h"

#include <chrono>
#include <functional>
#include <memory>

namespace fondrest {

// The wait for a call to the server. The call runs on a worker thread while
// the window's thread waits in its event loop: the window repaints, and its
// close box works. Once the call has run for `signAfter` while the run timer
// is on, `showStillExecuting` marks the run as waiting for its batch.
//
// One call at a time. When the window closes first, the call is cancelled
// once and the wait ends at once; the call may go on in the driver, and
// outstanding() says so until it returns.
class ServerWaiter {
public:
    ServerWaiter(EventLoop& loop, const WindowState& window, Clock clock, std::chrono::milliseconds signAfter,
                 std::function<void()> showStillExecuting);
    // Waits for a call still out to return.
    ~ServerWaiter();
    ServerWaiter(const ServerWaiter&) = delete;
    ServerWaiter& operator=(const ServerWaiter&) = delete;

    // Runs `call` and waits for it. Answered once it has returned, passing on
    // what it threw, on the window's thread; WindowClosed when the window
    // closed first (or had closed already: then nothing is called). Throws
    // std::logic_error when a call is in flight already.
    ServerWait wait(std::function<void()> call, std::function<void()> cancel);

    // True while a wait runs.
    bool waiting() const { return m_waiting; }
    // True while a call has not returned, a call left behind when the window
    // closed included.
    bool outstanding() const { return m_call && !m_call->finished(); }

private:
    EventLoop& m_loop;
    const WindowState& m_window;
    Clock m_clock;
    std::chrono::milliseconds m_signAfter;
    std::function<void()> m_showStillExecuting;
    bool m_waiting = false;
    std::unique_ptr<ServerCall> m_call;
};

} // namespace fondrest
