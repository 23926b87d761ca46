#include "error_box.h"

#include "codepage.h"

#include <exception>
#include <vector>

namespace fondrest {

namespace {

// What a line of the error box holds at most (about what a box shows on a
// line before it wraps), and how many lines it shows: the box stays well
// inside a screen of 1024 x 768, its OK button with it.
constexpr std::size_t kBoxLineLength = 56;
constexpr std::size_t kBoxLines = 20;
constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool isNonCharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// The message with line ends made one kind (LF), tabs made blanks, and every
// other control character, surrogate without its pair or non-character
// replaced by U+FFFD.
std::u16string showable(std::u16string_view message)
{
    std::u16string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char16_t c = message[i];
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < message.size() && message[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += c;
        } else if (c == u'\t') {
            out += u' ';
        } else if (isHighSurrogate(c) && i + 1 < message.size() && isLowSurrogate(message[i + 1])) {
            const char32_t code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(message[i + 1]) - 0xDC00);
            if (isNonCharacter(code)) {
                out += kReplacement;
            } else {
                out += c;
                out += message[i + 1];
            }
            ++i;
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || isHighSurrogate(c) || isLowSurrogate(c)
                   || isNonCharacter(c)) {
            out += kReplacement;
        } else {
            out += c;
        }
    }
    return out;
}

bool blank(std::u16string_view text)
{
    return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

// The text cut to kBoxLines lines of at most kBoxLineLength characters: a
// longer line is broken at its last blank within the length, or within a
// word that fills it. Text left over ends the last line with "…".
std::u16string bounded(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    bool cut = false;
    std::size_t from = 0;
    while (!cut) {
        const std::size_t end = text.find(u'\n', from);
        std::u16string_view rest(text.data() + from, (end == std::u16string::npos ? text.size() : end) - from);
        do {
            if (lines.size() == kBoxLines) {
                cut = true;
                break;
            }
            std::size_t take = rest.size();
            if (take > kBoxLineLength) {
                const std::size_t space = rest.substr(0, kBoxLineLength + 1).rfind(u' ');
                take = space != std::u16string_view::npos && space > 0 ? space : kBoxLineLength;
                if (isHighSurrogate(rest[take - 1]))
                    --take; // a pair stays whole
            }
            lines.emplace_back(rest.substr(0, take));
            rest.remove_prefix(take);
            if (!rest.empty() && rest.front() == u' ' && !blank(rest))
                rest.remove_prefix(1);
        } while (!rest.empty());
        if (end == std::u16string::npos)
            break;
        from = end + 1;
    }
    if (cut) {
        std::u16string& last = lines.back();
        if (last.size() > kBoxLineLength - 1)
            last.resize(kBoxLineLength - 1);
        if (!last.empty() && isHighSurrogate(last.back()))
            last.pop_back();
        last += u'\u2026';
    }
    std::u16string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += u'\n';
        out += lines[i];
    }
    return out;
}

} // namespace

std::u16string errorBoxText(std::u16string_view message)
{
    std::u16string text(message);
    if (!text.empty() && text.back() > u'.')
        text += u'.';
    return bounded(showable(text));
}

ErrorBoxGuard::ErrorBoxGuard(WindowWidgets& widgets, WindowState& window, RunTimer& timer)
    : m_widgets(widgets)
    , m_window(window)
    , m_timer(timer)
{
}

std::u16string currentErrorMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return fromUtf8(e.what());
    } catch (...) {
        return std::u16string(kUnknownError);
    }
}

void ErrorBoxGuard::run(const std::function<void()>& handler)
{
    std::u16string message;
    try {
        handler();
        return;
    } catch (...) {
        message = currentErrorMessage();
    }
    try {
        report(message);
    } catch (...) {
        // Reporting failed as well (out of memory, say): there is no one left
        // to tell, and the event loop must not see the error.
    }
}

void ErrorBoxGuard::report(std::u16string_view message)
{
    if (m_window.closing)
        return;
    m_timer.suspend();
    m_window.errorBoxOpen = true;
    struct BoxOpen {
        WindowState& window;
        RunTimer& timer;
        ~BoxOpen()
        {
            window.errorBoxOpen = false;
            timer.resume();
        }
    } open{m_window, m_timer};
    m_widgets.showErrorBox(errorBoxText(message));
}

} // namespace fondrest
