#pragma once

#include <chrono>
#include <functional>

namespace fondrest {

// A monotonic clock in milliseconds; tests put one of their own in its place.
using Clock = std::function<std::chrono::milliseconds()>;
Clock steadyClock();

// What the window is doing, as far as the installer's rules care.
struct WindowState {
    // The window has begun to close: the program is ending. No tick, no box
    // and no new server call from here on.
    bool closing = false;
    // The error box is open; the run waits for its OK.
    bool errorBoxOpen = false;
};

} // namespace fondrest
