#pragma once

#include <QObject>

class QWidget;

namespace fondrest::qt {

// Centres a top-level window on the screen when it is first shown, its frame
// included. A window manager adds the frame only after the window is shown,
// which would leave the window off centre by the frame's size; so the window
// is centred as it is shown and once more as soon as the window system
// reports a frame (seen at the window's first move, paint or activation after
// that). Without a window manager there is no frame and the first centring
// stands. Later showings and moves, the user's, are left alone.
class ScreenCentring : public QObject {
public:
    // From the window's show event, once its size is settled.
    void shown(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Stage { NotShown, AwaitingFrame, Done };
    Stage m_stage = Stage::NotShown;
};

} // namespace fondrest::qt
