#include "screen_centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace fondrest::qt {

namespace {

// The frame as the window system reports it now. The widget's own idea of
// its frame is refreshed only when the widget moves, which a window that its
// manager frames in place never does.
QMargins frameMargins(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void centreOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins margins = frameMargins(window);
    QRect frame = QRect(QPoint(), window.size()).marginsAdded(margins);
    frame.moveCenter(screen->availableGeometry().center());
    const QPoint client = frame.topLeft() + QPoint(margins.left(), margins.top());
    if (QWindow* handle = window.windowHandle())
        handle->setPosition(client);
    else
        window.move(client);
}

} // namespace

void ScreenCentring::shown(QWidget& window)
{
    if (m_stage != Stage::NotShown)
        return;
    m_stage = Stage::AwaitingFrame;
    centreOnScreen(window);
    window.installEventFilter(this);
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event)
{
    // The frame is in place by the time the framed window is moved, painted
    // or activated.
    const QEvent::Type type = event->type();
    if (m_stage == Stage::AwaitingFrame
        && (type == QEvent::Move || type == QEvent::Paint || type == QEvent::WindowActivate)) {
        auto* window = static_cast<QWidget*>(watched);
        if (!frameMargins(*window).isNull()) {
            m_stage = Stage::Done;
            window->removeEventFilter(this);
            centreOnScreen(*window);
        }
    }
    return false;
}

} // namespace fondrest::qt
