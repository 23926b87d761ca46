#pragma once

#include "event_loop.h"

#include <windows.h>

namespace fondrest::win32 {

// The installer's event loop over the thread's Windows message queue: the
// run timer is a window timer of the installer's window, whose WM_TIMER the
// window passes on (WM_TIMER comes once the queue holds nothing else, and an
// interval of 0 is the system's shortest, 10 ms); a wait is MsgWaitForMultipleObjectsEx on an auto-reset
// event, dispatching the window's messages while it waits, and a wake sets
// that event, so that a wake before the wait is kept for it.
//
// The program's one message loop (run) is here too: every message, in the
// loop and in the pumps, goes through the window's dialog keys (Tab, Enter,
// the arrows) before it is dispatched.
class Win32EventLoop : public EventLoop {
public:
    // `window` receives the timer's WM_TIMER with `timerId`.
    Win32EventLoop(HWND window, UINT_PTR timerId);
    ~Win32EventLoop() override;
    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

    void startTimer(std::chrono::milliseconds interval) override;
    void stopTimer() override;
    void processMessages() override;
    void waitForWake(std::optional<std::chrono::milliseconds> timeout) override;
    void wake() override;

    // Dispatches messages until the loop is asked to end (quit).
    void run();
    // Ends run() once control is back in it: every pump from here on leaves
    // the rest of the queue to the program's end.
    void quit();

private:
    // Dispatches what is pending; false once the end of the loop was seen.
    bool dispatchPending();
    void dispatch(MSG& message);

    HWND m_window;
    UINT_PTR m_timerId;
    HANDLE m_woken;
    bool m_quitSeen = false;
};

} // namespace fondrest::win32
