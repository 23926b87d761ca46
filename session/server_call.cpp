#include "server_call.h"

#include <utility>

namespace fondrest {

ServerCall::ServerCall(std::function<void()> call, std::function<void()> finished)
    : m_thread([this, call = std::move(call), finished = std::move(finished)] {
        try {
            call();
        } catch (...) {
            m_error = std::current_exception();
        }
        m_finished.store(true, std::memory_order_release);
        finished();
    })
{
}

ServerCall::~ServerCall()
{
    m_thread.join();
}

void ServerCall::rethrow() const
{
    if (m_error)
        std::rethrow_exception(m_error);
}

} // namespace fondrest
