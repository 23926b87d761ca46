#pragma once

#include "line_buffer.h"

#include <QColor>
#include <QObject>

class QPlainTextEdit;

namespace fondrest::qt {

// The engine's colour (0x00BBGGRR, red in the lowest byte) as a QColor.
QColor toQColor(Colour colour);

// Shows one of the engine's line buffers in a text view of the developer
// panel. The engine changes hundreds of lines per tick, so the text is only
// marked stale on each change and copied into the view once, when control
// next returns to the event loop. While the window is still hidden behind a
// modal box (the start-up questions) the copy waits until the view is shown:
// the first question then appears without first laying out the whole script.
// The colour is applied at once.
class LineBufferView : public QObject, public LineBufferListener {
public:
    LineBufferView(LineBuffer& buffer, QPlainTextEdit* view);
    ~LineBufferView() override;
    LineBufferView(const LineBufferView&) = delete;
    LineBufferView& operator=(const LineBufferView&) = delete;

    void textChanged() override;
    void colourChanged(Colour colour) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshWhenSeen();
    void refresh();

    LineBuffer& m_buffer;
    QPlainTextEdit* m_view;
    bool m_refreshPending = false;
    bool m_waitingForShow = false;
};

} // namespace fondrest::qt
