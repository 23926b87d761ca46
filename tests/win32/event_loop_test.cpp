// The Windows message loop as the installer waits in it for the server, runs
// its timer and ends.
#include "wait_contract.h"
#include "win32_event_loop.h"

#include <windows.h>

namespace fondrest::testing {
namespace {

constexpr UINT_PTR kTimerId = 7;
constexpr UINT kPosted = WM_APP + 5;

// A window of the test's own that counts what reaches it.
class CountingWindow {
public:
    CountingWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"EventLoopTestWindow";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, this);
    }
    ~CountingWindow() { DestroyWindow(hwnd); }

    HWND hwnd = nullptr;
    int timerEvents = 0;
    int posted = 0;
    std::function<void()> onPosted;

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<CountingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message == WM_TIMER && wParam == kTimerId) {
            ++self->timerEvents;
            return 0;
        }
        if (self && message == kPosted) {
            ++self->posted;
            if (self->onPosted)
                self->onPosted();
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

TEST(Win32EventLoop, BackToBackWaitsNeverLoseAWakeNorEndEarly)
{
    CountingWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    win32::Win32EventLoop loop(window.hwnd, kTimerId);
    expectBackToBackWaitsEachSeeTheirCall(loop);
}

TEST(Win32EventLoop, AWaitDispatchesTheWindowsMessagesAndEndsOnItsTimeoutOrAnEarlierWake)
{
    const Watchdog watchdog(std::chrono::seconds(60));
    CountingWindow window;
    win32::Win32EventLoop loop(window.hwnd, kTimerId);

    PostMessageW(window.hwnd, kPosted, 0, 0);
    loop.waitForWake(std::chrono::milliseconds(50)); // no wake: the timeout ends it
    EXPECT_EQ(window.posted, 1) << "the wait dispatches the window's messages";

    // A wake that came while no wait ran, with the window's own pump in
    // between, still ends the next wait.
    loop.wake();
    loop.processMessages();
    loop.waitForWake(std::nullopt); // would never end had the wake been lost

    // A wake from a handler the wait dispatched ends that same wait.
    window.onPosted = [&loop] { loop.wake(); };
    PostMessageW(window.hwnd, kPosted, 0, 0);
    loop.waitForWake(std::nullopt);
    EXPECT_EQ(window.posted, 2);
}

TEST(Win32EventLoop, TheTimerReachesTheWindowUntilItIsStopped)
{
    const Watchdog watchdog(std::chrono::seconds(60));
    CountingWindow window;
    win32::Win32EventLoop loop(window.hwnd, kTimerId);
    loop.startTimer(std::chrono::milliseconds(10));
    while (window.timerEvents < 3)
        loop.waitForWake(std::chrono::milliseconds(20));
    loop.stopTimer();
    loop.processMessages();
    const int seen = window.timerEvents;
    loop.waitForWake(std::chrono::milliseconds(100));
    EXPECT_EQ(window.timerEvents, seen) << "no timer event after the stop";
}

TEST(Win32EventLoop, TheEndOfTheLoopIsLeftForTheProgramsLoopWhateverPumpSeesIt)
{
    const Watchdog watchdog(std::chrono::seconds(60));
    CountingWindow window;
    win32::Win32EventLoop loop(window.hwnd, kTimerId);
    // The close posts the end while a handler runs; the handler's pump sees it.
    PostMessageW(window.hwnd, kPosted, 0, 0);
    loop.quit();
    loop.processMessages();
    EXPECT_EQ(window.posted, 1);
    // From then on nothing more is dispatched, and no wait spins on the end.
    PostMessageW(window.hwnd, kPosted, 0, 0);
    loop.processMessages();
    loop.waitForWake(std::chrono::milliseconds(10));
    EXPECT_EQ(window.posted, 1);
    loop.run(); // ends at once
    // The end is still in the queue for whatever loop comes after.
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

} // namespace
} // namespace fondrest::testing
