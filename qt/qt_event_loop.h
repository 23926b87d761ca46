#pragma once

#include "event_loop.h"

#include <QObject>

#include <atomic>

class QEventLoop;
class QTimer;

namespace fondrest::qt {

// The installer's event loop over Qt's: the run timer is a QTimer, whose
// events the window passes on; a wait runs a nested QEventLoop, which a wake
// from another thread ends through a queued call.
class QtEventLoop : public QObject, public EventLoop {
public:
    explicit QtEventLoop(QTimer& timer);

    void startTimer(std::chrono::milliseconds interval) override;
    void stopTimer() override;
    void processMessages() override;
    void waitForWake(std::optional<std::chrono::milliseconds> timeout) override;
    void wake() override;

private:
    QTimer& m_timer;
    std::atomic<bool> m_woken{false};
    QEventLoop* m_wait = nullptr;
};

} // namespace fondrest::qt
