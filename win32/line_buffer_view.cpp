#include "line_buffer_view.h"

#include "wide.h"

#include <utility>

namespace fondrest::win32 {

LineBufferView::LineBufferView(LineBuffer& buffer, HWND memo, std::function<void()> requestRefresh)
    : m_buffer(buffer)
    , m_memo(memo)
    , m_requestRefresh(std::move(requestRefresh))
{
    m_buffer.setListener(this);
    colourChanged(m_buffer.colour());
    // The buffer may hold the whole script already: it is copied like every
    // later change.
    textChanged();
}

LineBufferView::~LineBufferView()
{
    m_buffer.setListener(nullptr);
    if (m_brush)
        DeleteObject(m_brush);
}

void LineBufferView::textChanged()
{
    if (m_stale)
        return;
    m_stale = true;
    m_requestRefresh();
}

void LineBufferView::colourChanged(Colour colour)
{
    // The engine's colours are 0x00BBGGRR, as Windows' own.
    m_colour = static_cast<COLORREF>(colour);
    if (m_brush)
        DeleteObject(m_brush);
    m_brush = CreateSolidBrush(m_colour);
    InvalidateRect(m_memo, nullptr, TRUE);
}

void LineBufferView::refresh()
{
    if (!m_stale)
        return;
    m_stale = false;
    SetWindowTextW(m_memo, wide(m_buffer.text()).c_str());
}

} // namespace fondrest::win32
