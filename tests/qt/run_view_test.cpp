// The window as the engine's view of a run: progress bar, labels, buffer
// views, the run timer, and a short run driven by Timer1 from start to result.
#include "window_fixture.h"

#include "message_boxes.h"

#include <QFile>

#include <chrono>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace fondrest::testing {
namespace {

using RunViewTest = WindowTest;

TEST_F(RunViewTest, ProgressBarShowsWhatTheInstallerSets)
{
    form->installer().view().setProgressMax(4027);
    form->installer().view().setProgressPos(4016);
    EXPECT_EQ(form->ProgressBar1->maximum(), 4027);
    EXPECT_EQ(form->ProgressBar1->value(), 4016);
    form->installer().view().setProgressMax(14); // the bar stands full
    EXPECT_EQ(form->ProgressBar1->maximum(), 14);
    EXPECT_EQ(form->ProgressBar1->value(), 14);
}

TEST_F(RunViewTest, LabelsShowWhatTheEngineSets)
{
    form->installer().view().setActionText(u"Обновление таблиц...");
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Обновление таблиц..."));
    EXPECT_GE(form->Label3->width(), form->Label3->fontMetrics().horizontalAdvance(form->Label3->text()));

    form->installer().view().setLabel6Colour(kRed);
    EXPECT_EQ(form->Label6->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    form->installer().view().setLabel6Colour(kBlack);
    EXPECT_EQ(form->Label6->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    form->installer().view().setLineLabels(4, 8);
    EXPECT_EQ(form->LN1lb->text(), QStringLiteral("4"));
    EXPECT_EQ(form->LN2lb->text(), QStringLiteral("8"));

    EXPECT_EQ(form->installer().view().errorCountCaption(), u"0");
    form->installer().view().showErrorCount(2);
    EXPECT_EQ(form->LabelerrorCount->text(), QStringLiteral("2"));
    EXPECT_EQ(form->installer().view().errorCountCaption(), u"2");
    EXPECT_FALSE(form->LabelerrorCount->isHidden());
    EXPECT_FALSE(form->Label13->isHidden());

    form->Button4->setEnabled(false);
    form->installer().view().offerClose();
    EXPECT_EQ(form->Button4->text(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(form->Button4->isEnabled());
}

TEST_F(RunViewTest, BufferViewsFollowTheEngineBuffers)
{
    ScriptEngine& engine = form->engine();
    const QString continuation = QString::fromStdU16String(engine.LMDMemo002.text());

    // Moving the continuation text in empties three buffers and turns them red.
    engine.ChainBuffers();
    QCoreApplication::processEvents();
    EXPECT_NE(form->LMDMemo001->palette().color(QPalette::Base), QColor(Qt::red));
    for (QPlainTextEdit* view : {form->LMDMemo002, form->LMDMemo003, form->LMDMemo004}) {
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_EQ(view->palette().color(QPalette::Base), QColor(Qt::red));
        EXPECT_TRUE(view->toPlainText().isEmpty());
    }
    EXPECT_EQ(form->LMDMemo001->toPlainText(), QString(continuation).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_NE(form->LMDMemo2->palette().color(QPalette::Base), QColor(Qt::red));

    // Hundreds of changes in one step reach the view as one refresh.
    QSignalSpy refreshed(form->LMDMemo001, &QPlainTextEdit::textChanged);
    for (int i = 0; i < engine.LMDMemo001.count(); ++i)
        engine.LMDMemo001.replaceLine(i, u"");
    for (int i = 0; i < 200; ++i)
        engine.LMDMemo2.appendLine(u"line");
    QCoreApplication::processEvents();
    EXPECT_GE(refreshed.count(), 1);
    EXPECT_LE(refreshed.count(), 2);
    EXPECT_EQ(form->LMDMemo001->toPlainText(), QString(13, u'\n'));
    EXPECT_EQ(form->LMDMemo2->document()->blockCount(), 200);
}

// A two-batch script run by Timer1 to its result, with the program's own
// engine and window; only the query is a stand-in.
TEST_F(RunViewTest, Timer1RunsTheScriptToItsResult)
{
    struct Row {
        const char* name;
        bool failBatches;
        QString notice;
        QString label3;
        int progress;
    };
    const Row rows[] = {
        {"no batch fails", false, QStringLiteral("Oбновление установлено успешно."),
         QStringLiteral("Oбновление установлено успешно."), 100},
        {"a batch fails", true,
         QStringLiteral("Oбновление не установлено! Перезагрузите компьютер. Попробуйте установить обновление заново."),
         QStringLiteral("Oбновление данных..."), 7},
    };
    const auto logPath = std::filesystem::temp_directory_path() / "fondrest-qt-tests-upgrade.log";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InstallerConfig config = quickConfig();
        config.timerInterval = std::chrono::milliseconds(10);
        query = FakeQuery{};
        query.failWhen = [&](const std::string&) { return row.failBatches; };
        makeForm(config);
        showReady();

        ScriptEngine& engine = form->engine();
        engine.LMDMemo001.setText(u"-- header\r\nGO\r\nselect 1\r\nGO\r\n  select 2  \r\nGO\r\n##END##");
        engine.LMDMemo002.clear();
        engine.LogFile.create(logPath);
        form->installer().view().setProgressMax(engine.LMDMemo001.count());
        form->Button1->setEnabled(false);
        form->Button4->setEnabled(false);

        BoxAnswerer answers({QMessageBox::Ok});
        form->installer().view().setTimerEnabled(true);
        // A bound that only catches a hang.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->Button4->isEnabled(); }, 120000));

        EXPECT_EQ(query.executed, (std::vector<std::string>{"select 1", "select 2"}));
        EXPECT_FALSE(form->Timer1->isActive());
        EXPECT_FALSE(engine.LogFile.isOpen());
        ASSERT_EQ(answers.boxes().size(), 1u);
        EXPECT_EQ(answers.boxes()[0].objectName, QString::fromLatin1(qt::kNoticeBoxName));
        EXPECT_EQ(answers.boxes()[0].text, row.notice);
        EXPECT_EQ(answers.boxes()[0].caption, QStringLiteral("qt_tests"));
        EXPECT_EQ(form->Label3->text(), row.label3);
        EXPECT_EQ(form->Button4->text(), QStringLiteral("Закрыть"));
        EXPECT_FALSE(form->Button1->isEnabled());
        EXPECT_EQ(form->ProgressBar1->maximum(), 100);
        EXPECT_EQ(form->ProgressBar1->value(), row.progress);
        EXPECT_EQ(form->Label13->isVisible(), row.failBatches);
        EXPECT_EQ(form->LabelerrorCount->isVisible(), row.failBatches);
        EXPECT_EQ(form->LabelerrorCount->text(), row.failBatches ? QStringLiteral("2") : QStringLiteral("0"));
        EXPECT_EQ(form->LN1lb->text(), QStringLiteral("3")); // as the scan before the last one left them
        EXPECT_EQ(form->LN2lb->text(), QStringLiteral("5"));

        QFile log(QString::fromStdString(logPath.string()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), row.failBatches ? QByteArray("\r\nERROR\r\nselect 1\r\n\r\nERROR\r\nselect 2\r\n")
                                                 : QByteArray());
    }
    std::filesystem::remove(logPath);
}

} // namespace
} // namespace fondrest::testing

namespace fondrest::testing {
namespace {

TEST_F(RunViewTest, TickThatTookAWholeIntervalIsFollowedAtOnceByTheNext)
{
    // The tick that moves the continuation text in pauses for a whole
    // interval; the tick that came due meanwhile must not be lost, or the run
    // falls one interval behind its pace. The pauses advance a clock of the
    // test's own instead of blocking, and the timer would first fire in ten
    // minutes: every event of Timer1 here is the test's call of timerEvent.
    std::chrono::milliseconds now{0};
    InstallerConfig config = quickConfig();
    config.pauses = Pauses{0, 500, 0, static_cast<int>(config.timerInterval.count()) - 500};
    config.clock = [&] { return now; };
    config.sleep = [&](int ms) { now += std::chrono::milliseconds(ms); };
    makeForm(config);
    showReady();
    ScriptEngine& engine = form->engine();
    // The end marker lies past the continuation text's last line, so the
    // tick that moves that text in finds no batch in it.
    std::u16string main = u"\r\nGO\r\nselect 1\r\nGO\r\n";
    for (int i = 0; i < 16; ++i)
        main += u"\r\n";
    main += u"##END##\r\n";
    engine.loadScripts(main, u"\r\nGO\r\nselect 2\r\nGO\r\n##END##\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    const auto logPath = std::filesystem::temp_directory_path() / "fondrest-qt-tests-pacing.log";
    engine.LogFile.create(logPath);
    form->installer().view().setTimerEnabled(true);

    struct Step {
        const char* name;
        std::vector<std::string> executed; // after the event and what it queued
    };
    const Step steps[] = {
        {"tick 1 executes and takes half a second: nothing follows it", {"select 1"}},
        {"tick 2 moves the continuation in, a whole interval: tick 3 follows at once", {"select 1", "select 2"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        form->installer().timerEvent();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(query.executed, step.executed);
    }
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_NE(form->Button4->text(), QStringLiteral("Закрыть")) << "tick 3 was short: the completing tick waits";
    engine.LogFile.close();
    std::filesystem::remove(logPath);
}

} // namespace
} // namespace fondrest::testing
