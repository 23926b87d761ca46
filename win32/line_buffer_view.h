#pragma once

#include "line_buffer.h"

#include <windows.h>

#include <functional>

namespace fondrest::win32 {

// Shows one of the engine's line buffers in a read-only edit control of the
// developer panel. The engine changes hundreds of lines per tick, so a change
// only marks the text stale and asks the window, once, to refresh its views
// when control is back in its message loop (requestRefresh); the window
// refreshes them only once it is on the screen, so the start-up questions do
// not wait for the whole script to be laid out. The background colour is
// kept at once; the window paints the control with brush().
class LineBufferView : public LineBufferListener {
public:
    LineBufferView(LineBuffer& buffer, HWND memo, std::function<void()> requestRefresh);
    ~LineBufferView() override;
    LineBufferView(const LineBufferView&) = delete;
    LineBufferView& operator=(const LineBufferView&) = delete;

    void textChanged() override;
    void colourChanged(Colour colour) override;

    // Copies the buffer's text into the control, if it changed since.
    void refresh();
    HWND memo() const { return m_memo; }
    COLORREF colour() const { return m_colour; }
    HBRUSH brush() const { return m_brush; }

private:
    LineBuffer& m_buffer;
    HWND m_memo;
    std::function<void()> m_requestRefresh;
    bool m_stale = false;
    COLORREF m_colour = 0;
    HBRUSH m_brush = nullptr;
};

} // namespace fondrest::win32
