#include "line_buffer_view.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTimer>

namespace fondrest::qt {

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
    // The buffer may hold the whole script already: it is copied once the
    // view can be seen, like every later change.
    textChanged();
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
    QTimer::singleShot(0, this, [this] { refreshWhenSeen(); });
}

void LineBufferView::refreshWhenSeen()
{
    if (!m_view->isVisible() && QApplication::activeModalWidget()) {
        // Nobody can see or reach the view before its window is shown.
        if (!m_waitingForShow) {
            m_waitingForShow = true;
            m_view->installEventFilter(this);
        }
        return;
    }
    refresh();
}

bool LineBufferView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Show && m_waitingForShow) {
        m_waitingForShow = false;
        m_view->removeEventFilter(this);
        refresh();
    }
    return QObject::eventFilter(watched, event);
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

} // namespace fondrest::qt
