#include "message_boxes.h"

#include "application_title.h"
#include "screen_centring.h"
#include "window_layout.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QShowEvent>

namespace fondrest::qt {

namespace {

// A message box that stands in the middle of the screen rather than over
// whichever window happens to be active.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // settles the box's size first
        m_centring.shown(*this);
    }

private:
    ScreenCentring m_centring;
};

} // namespace

QString applicationTitle()
{
    const QString path = QCoreApplication::applicationFilePath();
    return QString::fromStdU16String(fondrest::applicationTitle(path.toStdU16String()));
}

bool askQuestion(const QString& text)
{
    try {
        const std::u16string_view caption = fondrest::layout::kQuestionCaption;
        QMessageBox box(QMessageBox::Question,
                        QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())), text,
                        QMessageBox::Yes | QMessageBox::No);
        box.setObjectName(kQuestionBoxName);
        // The underlined letter answers the box, as the box's own letters do
        // on the desktops its users know.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Да"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Нет"));
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        box.setWindowModality(Qt::ApplicationModal);
        return box.exec() == QMessageBox::Yes;
    } catch (...) {
        return false; // a box that cannot be shown gives no consent
    }
}

void showNotice(const QString& text)
{
    ScreenCentredBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
    box.setObjectName(kNoticeBoxName);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void showErrorBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok);
    box.setObjectName(kErrorBoxName);
    // A server's message is text, whatever markup it seems to hold.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace fondrest::qt
