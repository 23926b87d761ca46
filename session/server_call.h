#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace fondrest {

// One blocking call to the server on a thread of its own, so that the
// window's thread can wait for it in its event loop instead of inside the
// driver. Nothing else runs on that thread.
class ServerCall {
public:
    // Starts `call` at once. When it has returned and what it threw is kept,
    // the call counts as finished, and only then does `finished` run, on the
    // call's thread: it only tells the window's thread.
    ServerCall(std::function<void()> call, std::function<void()> finished);
    // Waits for the call to return.
    ~ServerCall();
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

    // True once the call has returned; what it threw is in place by then.
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    // Throws what the call threw; nothing when it returned normally. Only
    // once finished().
    void rethrow() const;

private:
    std::exception_ptr m_error;
    std::atomic<bool> m_finished{false};
    std::thread m_thread; // last: started once the rest is in place
};

} // namespace fondrest
