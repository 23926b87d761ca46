#pragma once

#include "run_timer.h"
#include "window_state.h"
#include "window_widgets.h"

#include <functional>
#include <string>
#include <string_view>

namespace fondrest {

// The error box's text: the message, with a full stop appended when its last
// character sorts after "." (a message ending in "!" or "." is left alone);
// line ends made one kind and tabs made blanks; characters that cannot be
// shown (control characters, a surrogate without its pair, a code point that
// is no character) replaced by U+FFFD; and shortened to 20 lines of at most
// 56 characters, ending in "…" where text was left out, so that the box and
// its OK button stay on the screen.
std::u16string errorBoxText(std::u16string_view message);

// What the error box says for an error that carries no message of its own.
inline constexpr std::u16string_view kUnknownError = u"Неизвестная ошибка";

// The message of the exception being handled (UTF-8, as exceptions carry
// it), or kUnknownError. Only inside a catch block.
std::u16string currentErrorMessage();

// Runs the window's handlers. An error that escapes a handler ends it at that
// point and is shown in the error box; nothing is undone, so the window stays
// as the handler left it and a running run timer keeps running. The run
// waits for the box's OK: no tick runs under it, so boxes never stack and the
// result comes after them. Once the window is closing no box is shown.
class ErrorBoxGuard {
public:
    ErrorBoxGuard(WindowWidgets& widgets, WindowState& window, RunTimer& timer);

    void run(const std::function<void()>& handler);
    // Shows the box for a message.
    void report(std::u16string_view message);

private:
    WindowWidgets& m_widgets;
    WindowState& m_window;
    RunTimer& m_timer;
};

} // namespace fondrest
