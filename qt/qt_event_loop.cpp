#include "qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace fondrest::qt {

QtEventLoop::QtEventLoop(QTimer& timer)
    : m_timer(timer)
{
}

void QtEventLoop::startTimer(std::chrono::milliseconds interval)
{
    m_timer.start(interval);
}

void QtEventLoop::stopTimer()
{
    m_timer.stop();
}

void QtEventLoop::processMessages()
{
    QCoreApplication::processEvents();
}

void QtEventLoop::waitForWake(std::optional<std::chrono::milliseconds> timeout)
{
    if (m_woken.exchange(false))
        return; // woken before the wait began
    QEventLoop loop;
    QTimer limit;
    if (timeout) {
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(*timeout);
    }
    // A wake from here on reaches this loop: its queued call runs inside it.
    m_wait = &loop;
    loop.exec();
    m_wait = nullptr;
    m_woken.store(false);
}

void QtEventLoop::wake()
{
    m_woken.store(true);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_wait)
                m_wait->quit();
        },
        Qt::QueuedConnection);
}

} // namespace fondrest::qt
