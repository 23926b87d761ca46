// The smallest Qt Widgets program that shows a message box: the yardstick for
// the installer's start-up time. It shows one Yes/No question box, the
// kind the installer opens first, and exits as soon as the box has been
// painted for the first time.
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

namespace {

class QuitOnFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Question, QStringLiteral("minimal_box"), QStringLiteral("Start-up yardstick"),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    QuitOnFirstPaint quitter;
    box.installEventFilter(&quitter);
    box.show();
    return app.exec();
}
