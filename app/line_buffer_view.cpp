#include "line_buffer_view.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QTimer>

namespace fondrest::app {

QColor toQColor(Colour colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

LineBufferView::LineBufferView(LineBuffer& buffer, QPlainTextEdit* view)
    : m_buffer(buffer)
    , m_view(view)
{
    m_buffer.setListener(this);
    colourChanged(m_buffer.colour());
    refresh();
}

LineBufferView::~LineBufferView()
{
    m_buffer.setListener(nullptr);
}

void LineBufferView::textChanged()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The timer dies with this object, so a refresh never reaches a view
    // that has gone.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void LineBufferView::colourChanged(Colour colour)
{
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, toQColor(colour));
    m_view->setPalette(palette);
}

void LineBufferView::refresh()
{
    m_refreshPending = false;
    m_view->setPlainText(QString::fromStdU16String(m_buffer.text()));
}

} // namespace fondrest::app
