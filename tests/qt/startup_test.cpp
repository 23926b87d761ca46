// The start of the program (the backup questions before the window appears),
// the ready window, the keyboard, and the ways the window closes.
#include "window_fixture.h"

#include "message_boxes.h"
#include "program.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace fondrest::testing {
namespace {

const QString kFirstQuestion = QStringLiteral(
    "Перед установкой обновления ОБЯЗАТЕЛЬНО:\r\n"
    "1. СОЗДАТЬ РЕЗЕРВНУЮ КОПИЮ БАЗЫ ДАННЫХ! (см. Руководство пользователя).\r\n"
    "2. Перезагрузить компьютер.\r\n"
    " \r\n"
    "Продолжить установку обновления?");
const QString kSecondQuestion = QStringLiteral(
    "Если не создана РЕЗЕРВНАЯ КОПИЯ БАЗЫ ДАННЫХ\r\n"
    "с случае неудачной установки обновления возможна ПОТЕРЯ ДАННЫХ!!!\r\n"
    " \r\n"
    "Продолжить установку обновления?");

using StartupTest = WindowTest;

TEST_F(StartupTest, AnythingButYesToBothQuestionsEndsBeforeTheWindowAppears)
{
    struct Row {
        const char* name;
        std::vector<QMessageBox::StandardButton> answers;
        std::vector<QString> asked;
        bool shown;
    };
    const Row rows[] = {
        {"no to the first", {QMessageBox::No}, {kFirstQuestion}, false},
        {"yes, then no", {QMessageBox::Yes, QMessageBox::No}, {kFirstQuestion, kSecondQuestion}, false},
        {"yes to both", {QMessageBox::Yes, QMessageBox::Yes}, {kFirstQuestion, kSecondQuestion}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeForm(quickConfig());
        bool everVisibleDuringQuestions = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { everVisibleDuringQuestions |= form->isVisible(); });
        watch.start(1);

        BoxAnswerer answers(row.answers);
        const bool started = form->showAtStart();
        watch.stop();

        EXPECT_EQ(started, row.shown);
        EXPECT_EQ(form->isVisible(), row.shown);
        EXPECT_EQ(form->installer().isClosing(), !row.shown);
        EXPECT_FALSE(everVisibleDuringQuestions);
        EXPECT_EQ(answers.unexpected(), 0);
        ASSERT_EQ(answers.boxes().size(), row.asked.size());
        for (std::size_t i = 0; i < row.asked.size(); ++i)
            EXPECT_EQ(answers.boxes()[i].text, row.asked[i]);
        // Nothing was read, connected or written.
        EXPECT_TRUE(query.executed.empty());
        EXPECT_FALSE(form->engine().LogFile.isOpen());
        EXPECT_FALSE(std::filesystem::exists(quickConfig().settingsPath));
    }
}

TEST_F(StartupTest, QuestionBoxHasYesAndNoWithNoAsDefault)
{
    BoxAnswerer answers({QMessageBox::Yes, QMessageBox::Yes});
    ASSERT_TRUE(form->showAtStart());
    ASSERT_EQ(answers.boxes().size(), 2u);
    for (const BoxAnswerer::Box& box : answers.boxes()) {
        EXPECT_EQ(box.objectName, QString::fromLatin1(qt::kQuestionBoxName));
        EXPECT_EQ(box.caption, QStringLiteral("Внимание!"));
        EXPECT_EQ(box.icon, QMessageBox::Question);
        // Д and Н, underlined, answer the box from the keyboard.
        EXPECT_EQ(box.buttons, QStringList({QStringLiteral("&Да"), QStringLiteral("&Нет")}));
        EXPECT_EQ(box.defaultButton, QStringLiteral("&Нет"));
        EXPECT_TRUE(box.applicationModal);
    }
}

TEST_F(StartupTest, ClosingTheQuestionBoxCountsAsNo)
{
    // A box closed without a button (Escape, the close box) gives no consent.
    QTimer::singleShot(50, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    EXPECT_FALSE(qt::askQuestion(kFirstQuestion));
}

TEST_F(StartupTest, YesToBothShowsTheReadyWindowCentred)
{
    showReady();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 2)
        << form->frameGeometry().x() << "," << form->frameGeometry().y() << " " << form->frameGeometry().width() << "x"
        << form->frameGeometry().height() << " on " << screen.width() << "x" << screen.height();

    EXPECT_TRUE(form->Label3->text().isEmpty());
    EXPECT_FALSE(form->Label13->isVisible());
    EXPECT_FALSE(form->LabelerrorCount->isVisible());
    EXPECT_FALSE(form->Label11->isVisible());
    EXPECT_FALSE(form->Edit4->isVisible());
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_TRUE(form->Button1->isVisible());
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_EQ(form->Button1->text(), QStringLiteral("Выполнить"));
    EXPECT_TRUE(form->Button4->isEnabled());
    EXPECT_EQ(form->Button4->text(), QStringLiteral("Отменить"));
    // The focused button is drawn as the one Enter presses; no other is.
    EXPECT_FALSE(form->Button4->isDefault());
    EXPECT_FALSE(form->Timer1->isActive());
    for (QLabel* line : {form->Label7, form->Label8, form->Label9})
        EXPECT_TRUE(line->isVisible());
}

TEST_F(StartupTest, EscapeDoesNothing)
{
    showReady();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(QApplication::focusWidget(), form->Button1);
    QSignalSpy pressed1(form->Button1, &QPushButton::clicked);
    QSignalSpy pressed4(form->Button4, &QPushButton::clicked);
    BoxAnswerer boxes;

    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->installer().isClosing());
    EXPECT_EQ(pressed1.count(), 0);
    EXPECT_EQ(pressed4.count(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(StartupTest, EnterPressesOnlyTheFocusedButton)
{
    struct Row {
        const char* focus;
        Qt::Key key;
        int expected1;
        int expected4;
    };
    // The focus starts on "Выполнить"; Tab moves it to "Отменить".
    const Row rows[] = {
        {"Button1", Qt::Key_Return, 1, 0},
        {"Button4", Qt::Key_Enter, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.focus);
        makeForm(quickConfig());
        showReady();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_EQ(QApplication::focusWidget(), form->Button1);
        if (row.expected4)
            QTest::keyClick(form->windowHandle(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(row.focus));

        QSignalSpy pressed1(form->Button1, &QPushButton::clicked);
        QSignalSpy pressed4(form->Button4, &QPushButton::clicked);
        BoxAnswerer boxes; // whatever "Выполнить" goes on to ask or tell is dismissed
        QTest::keyClick(form->windowHandle(), row.key);
        EXPECT_EQ(pressed1.count(), row.expected1);
        EXPECT_EQ(pressed4.count(), row.expected4);
        if (row.expected4) {
            EXPECT_FALSE(form->isVisible()); // "Отменить" closed the window
        }
    }
}

TEST_F(StartupTest, CancelClosesTheWindow)
{
    showReady();
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->installer().isClosing());
    EXPECT_TRUE(query.executed.empty());
    EXPECT_FALSE(form->engine().LogFile.isOpen());
}

TEST_F(StartupTest, ClosingDuringARunIsNeverRefusedAndStopsTheTicks)
{
    showReady();
    form->Button1->setEnabled(false);
    form->Button4->setEnabled(false);
    form->installer().view().setTimerEnabled(true);
    ASSERT_TRUE(form->Timer1->isActive());

    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Timer1->isActive());
    // The engine cannot start it again, and no result is shown any more.
    form->installer().view().setTimerEnabled(true);
    EXPECT_FALSE(form->Timer1->isActive());
    BoxAnswerer boxes;
    form->installer().view().showNotice(u"Oбновление установлено успешно.");
    EXPECT_TRUE(boxes.boxes().empty());
}

// The program's course around the window: a window that cannot be built is
// reported and ends the program with a failure status; otherwise the status
// is 0, whatever the answers.
TEST_F(StartupTest, WindowThatCannotBeBuiltIsReportedAndTheProgramFails)
{
    struct Row {
        const char* name;
        bool buildFails;
        QMessageBox::StandardButton answer;
        int status;
        QString box; // object name of the one box shown
        QString text;
    };
    const Row rows[] = {
        {"the window cannot be built", true, QMessageBox::Ok, 1, QString::fromLatin1(qt::kErrorBoxName),
         QStringLiteral("cannot initialise the ODBC driver manager.")},
        {"No to the first question", false, QMessageBox::No, 0, QString::fromLatin1(qt::kQuestionBoxName),
         kFirstQuestion},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Form1 = nullptr;
        BoxAnswerer answers({row.answer});
        const int status = qt::runInstaller([&]() -> std::unique_ptr<TForm1> {
            if (row.buildFails)
                throw std::runtime_error("cannot initialise the ODBC driver manager");
            return std::make_unique<TForm1>(quickConfig(), DatabaseParts{nullptr, nullptr, &query});
        });
        EXPECT_EQ(status, row.status);
        ASSERT_EQ(answers.boxes().size(), 1u);
        EXPECT_EQ(answers.boxes()[0].objectName, row.box);
        EXPECT_EQ(answers.boxes()[0].text, row.text);
        EXPECT_EQ(Form1, nullptr);
    }
}

} // namespace
} // namespace fondrest::testing
