#include "win32_event_loop.h"

#include <stdexcept>

namespace fondrest::win32 {

Win32EventLoop::Win32EventLoop(HWND window, UINT_PTR timerId)
    : m_window(window)
    , m_timerId(timerId)
    , m_woken(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    if (!m_woken)
        throw std::runtime_error("cannot create the event loop's wake event");
}

Win32EventLoop::~Win32EventLoop()
{
    CloseHandle(m_woken);
}

void Win32EventLoop::startTimer(std::chrono::milliseconds interval)
{
    if (!SetTimer(m_window, m_timerId, static_cast<UINT>(interval.count()), nullptr))
        throw std::runtime_error("cannot start the run timer");
}

void Win32EventLoop::stopTimer()
{
    KillTimer(m_window, m_timerId);
}

void Win32EventLoop::dispatch(MSG& message)
{
    if (!IsDialogMessageW(m_window, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool Win32EventLoop::dispatchPending()
{
    MSG message;
    while (!m_quitSeen && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the loop that runs the program (run), which ends on it.
            m_quitSeen = true;
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        dispatch(message);
    }
    return !m_quitSeen;
}

void Win32EventLoop::processMessages()
{
    dispatchPending();
}

void Win32EventLoop::waitForWake(std::optional<std::chrono::milliseconds> timeout)
{
    const ULONGLONG deadline = timeout ? GetTickCount64() + static_cast<ULONGLONG>(timeout->count()) : 0;
    for (;;) {
        DWORD wait = INFINITE;
        if (timeout) {
            const ULONGLONG now = GetTickCount64();
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        if (m_quitSeen) {
            // The program is ending: no more messages, only the wake.
            WaitForSingleObject(m_woken, wait);
            return;
        }
        const DWORD result = MsgWaitForMultipleObjectsEx(1, &m_woken, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (result != WAIT_OBJECT_0 + 1)
            return; // woken (the event resets itself), timed out, or failed
        dispatchPending();
        // A queue that never empties does not stretch the wait.
        if (timeout && GetTickCount64() >= deadline)
            return;
    }
}

void Win32EventLoop::wake()
{
    SetEvent(m_woken);
}

void Win32EventLoop::run()
{
    MSG message;
    while (!m_quitSeen && GetMessageW(&message, nullptr, 0, 0) > 0)
        dispatch(message);
    m_quitSeen = true;
}

void Win32EventLoop::quit()
{
    PostQuitMessage(0);
}

} // namespace fondrest::win32
