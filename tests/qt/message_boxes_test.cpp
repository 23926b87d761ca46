// The application title, the question box, the notice, the error box, and an
// error that escapes one of the window's handlers.
#include "window_fixture.h"

#include "error_box.h"
#include "message_boxes.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <stdexcept>
#include <utility>

namespace fondrest::testing {
namespace {

TEST(ApplicationTitle, OfTheRunningProgram)
{
    EXPECT_EQ(qt::applicationTitle(), QStringLiteral("qt_tests"));
}

// The error box as a handler's error reaches it: shaped by the installer.
void showErrorBoxFor(const QString& message)
{
    qt::showErrorBox(QString::fromStdU16String(errorBoxText(message.toStdU16String())));
}

TEST(MessageBoxes, ErrorBoxWithAVeryLongMessageStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString rows[] = {
        QStringLiteral("Ошибка сервера ").repeated(300),
        QStringLiteral("x").repeated(5000),
        QStringLiteral("<b>line</b><br>\n").repeated(500),
    };
    for (const QString& message : rows) {
        BoxAnswerer answers({QMessageBox::Ok});
        showErrorBoxFor(message);
        ASSERT_EQ(answers.boxes().size(), 1u);
        const BoxAnswerer::Box& box = answers.boxes()[0];
        EXPECT_TRUE(screen.contains(box.frame)) << box.frame.height() << " px high";
        EXPECT_TRUE(screen.contains(box.buttonsFrame)) << "OK within reach";
        EXPECT_EQ(box.textFormat, Qt::PlainText) << "markup in a message is shown as it is";
    }
}

TEST(MessageBoxes, NoticeIsCentredWithOneOkAndNoIcon)
{
    BoxAnswerer answers({QMessageBox::Ok});
    qt::showNotice(QStringLiteral("Oбновление установлено успешно."));

    ASSERT_EQ(answers.boxes().size(), 1u);
    const BoxAnswerer::Box& box = answers.boxes()[0];
    EXPECT_EQ(box.objectName, QString::fromLatin1(qt::kNoticeBoxName));
    EXPECT_EQ(box.caption, QStringLiteral("qt_tests"));
    EXPECT_EQ(box.text, QStringLiteral("Oбновление установлено успешно."));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons.size(), 1);
    EXPECT_TRUE(box.applicationModal);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((box.frame.center() - screenCentre).manhattanLength(), 2);
}

TEST(MessageBoxes, ErrorBoxShowsTheMessageWithAStopIcon)
{
    BoxAnswerer answers({QMessageBox::Ok});
    showErrorBoxFor(QStringLiteral("Cannot write the update log: File too large"));
    ASSERT_EQ(answers.boxes().size(), 1u);
    const BoxAnswerer::Box& box = answers.boxes()[0];
    EXPECT_EQ(box.objectName, QString::fromLatin1(qt::kErrorBoxName));
    EXPECT_EQ(box.caption, QStringLiteral("qt_tests"));
    EXPECT_EQ(box.text, QStringLiteral("Cannot write the update log: File too large."));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons.size(), 1);
}

// Asks a question and answers it from the keyboard once the box is up, as a
// person would, through the box's window. Returns the answer and whether the
// key closed the box (rather than the guard against a hang).
std::pair<bool, bool> answerByKey(const std::function<void(QWindow*)>& press)
{
    bool pressed = false;
    bool hung = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (pressed || !box || !box->isVisible() || !box->windowHandle())
            return;
        pressed = true;
        press(box->windowHandle());
        // The box closes at once on a key it answers to; a box still open
        // long after is one that ignored the key.
        QTimer::singleShot(10000, box, [box, &hung] {
            hung = true;
            box->close();
        });
    });
    poll.start(5);
    const bool yes = qt::askQuestion(QStringLiteral("Продолжить установку обновления?"));
    return {yes, !hung};
}

TEST(QuestionBox, AnswersToItsUnderlinedLettersAndOtherwiseMeansNo)
{
    // A Russian keyboard gives the key of the capital letter and the text
    // of the small one.
    struct Row {
        const char* name;
        std::function<void(QWindow*)> press;
        bool yes;
    };
    const auto key = [](Qt::Key k, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [=](QWindow* w) { QTest::sendKeyEvent(QTest::Click, w, k, text, modifiers); };
    };
    const Row rows[] = {
        {"Д", key(static_cast<Qt::Key>(u'Д'), QStringLiteral("д")), true},
        {"Н", key(static_cast<Qt::Key>(u'Н'), QStringLiteral("н")), false},
        {"Alt+Д", key(static_cast<Qt::Key>(u'Д'), QStringLiteral("д"), Qt::AltModifier), true},
        {"Enter presses the default, Нет", key(Qt::Key_Return, QStringLiteral("\r")), false},
        {"Escape", key(Qt::Key_Escape, QString()), false},
        {"the close box", [](QWindow* w) { w->close(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [yes, answered] = answerByKey(row.press);
        EXPECT_TRUE(answered);
        EXPECT_EQ(yes, row.yes);
    }
}

using WindowGuardTest = WindowTest;

TEST_F(WindowGuardTest, ErrorInAHandlerLeavesTheWindowAndTheRunningTimer)
{
    // Developer button "2" during a run: the batch fails and its log entry
    // cannot be written because no log is open.
    showReady();
    query.failWhen = [](const std::string&) { return true; };
    form->engine().LMDMemo2.setText(u"select 1");
    form->installer().view().setTimerEnabled(true);

    BoxAnswerer answers({QMessageBox::Ok});
    QTest::mouseClick(form->Button2, Qt::LeftButton);

    ASSERT_EQ(answers.boxes().size(), 1u);
    EXPECT_EQ(answers.boxes()[0].objectName, QString::fromLatin1(qt::kErrorBoxName));
    EXPECT_EQ(answers.boxes()[0].text, QStringLiteral("The update log is not open."));
    EXPECT_EQ(answers.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(query.executed, std::vector<std::string>{"select 1"});
    EXPECT_EQ(form->engine().ErrorCount, 1);
    EXPECT_TRUE(form->LabelerrorCount->isVisible());
}

} // namespace
} // namespace fondrest::testing
