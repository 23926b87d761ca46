#include "server_waiter.h"

#include <stdexcept>
#include <utility>

namespace fondrest {

Clock steadyClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

ServerWaiter::ServerWaiter(EventLoop& loop, const WindowState& window, Clock clock,
                           std::chrono::milliseconds signAfter, std::function<void()> showStillExecuting)
    : m_loop(loop)
    , m_window(window)
    , m_clock(std::move(clock))
    , m_signAfter(signAfter)
    , m_showStillExecuting(std::move(showStillExecuting))
{
}

ServerWaiter::~ServerWaiter() = default;

ServerWait ServerWaiter::wait(std::function<void()> call, std::function<void()> cancel)
{
    if (m_window.closing)
        return ServerWait::WindowClosed;
    // The connection serves one call at a time; a call left behind when the
    // window closed still holds it.
    if (m_waiting || outstanding())
        throw std::logic_error("a call to the server is already in progress");

    struct Waiting {
        bool& flag;
        explicit Waiting(bool& f) : flag(f) { flag = true; }
        ~Waiting() { flag = false; }
    } waiting(m_waiting);

    m_call.reset(); // joins the last call, which has returned
    m_call = std::make_unique<ServerCall>(std::move(call), [this] { m_loop.wake(); });
    const std::chrono::milliseconds signAt = m_clock() + m_signAfter;
    bool signShown = false;
    // Every return of the loop's wait is checked: a wake may belong to an
    // earlier call, or come before the call has finished.
    while (!m_call->finished() && !m_window.closing) {
        if (signShown) {
            m_loop.waitForWake(std::nullopt);
            continue;
        }
        const std::chrono::milliseconds left = signAt - m_clock();
        if (left > std::chrono::milliseconds::zero()) {
            m_loop.waitForWake(left);
            continue;
        }
        signShown = true;
        m_showStillExecuting();
    }

    // Once the window is closing nothing more is booked, even for a call
    // whose answer came at the same moment; the call is not waited for.
    if (m_window.closing) {
        cancel();
        return ServerWait::WindowClosed;
    }
    const std::unique_ptr<ServerCall> answered = std::move(m_call);
    answered->rethrow();
    return ServerWait::Answered;
}

} // namespace fondrest
