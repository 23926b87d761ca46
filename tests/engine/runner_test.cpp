#include "engine_fixture.h"

#include <vector>

namespace fondrest::testing {
namespace {

// Three batches, the second of which the fake server refuses, then the end.
const std::u16string kScript = joinLines({u"", u"GO", u"  SELECT 1", u"GO", u"PRINT (N'Создать')", u"  x = 2  ",
                                          u"GO", u"SELECT 3", u"GO", u"", u"##END##", u""});

class RunnerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine.loadScripts(kScript, u"");
        startLog();
        view.progressMaxValue = engine.LMDMemo001.count();
        view.progressPos = 100;
    }
    void runToCompletion(int maxTicks = 20)
    {
        for (int i = 0; i < maxTicks && view.timerEnabled; ++i)
            engine.Timer1Timer();
    }
};

TEST_F(RunnerTest, CleanRunExecutesEachBatchOnceAndReportsSuccess)
{
    engine.Timer1Timer();
    EXPECT_EQ(view.progressPos, 0) << "the first tick shows the previous scan's start, 0";
    EXPECT_EQ(view.lineLabels, std::make_pair(0, 0));
    engine.Timer1Timer();
    EXPECT_EQ(view.lineLabels, std::make_pair(1, 3)) << "labels show the batch of the previous tick";
    runToCompletion();

    ASSERT_EQ(query.executed.size(), 3u);
    EXPECT_EQ(sent(0), u"SELECT 1");
    EXPECT_EQ(sent(1), u"PRINT (N'Создать')\r\nx = 2");
    EXPECT_EQ(sent(2), u"SELECT 3");
    EXPECT_EQ(query.executed[1].size(), 25u) << "Cyrillic takes one byte each";
    EXPECT_EQ(engine.ErrorCount, 0);
    EXPECT_FALSE(view.errorsVisible);
    EXPECT_EQ(readBytes(logPath).size(), 0u);
    EXPECT_FALSE(engine.LogFile.isOpen());

    const std::u16string success = u"Oбновление установлено успешно.";
    EXPECT_EQ(success[0], u'\x4F') << "Latin capital O";
    EXPECT_EQ(view.actionText, success);
    ASSERT_EQ(view.notices.size(), 1u);
    EXPECT_EQ(view.notices[0], success);
    EXPECT_EQ(view.progressMaxValue, 100);
    EXPECT_EQ(view.progressPos, 100);
    EXPECT_TRUE(view.closeOffered);
}

TEST_F(RunnerTest, RefusedBatchesAreLoggedCountedAndReportedAsFailure)
{
    query.failWhen = [](const std::string& sql) { return sql.rfind("PRINT", 0) == 0 || sql == "SELECT 3"; };
    runToCompletion();

    EXPECT_EQ(query.executed.size(), 3u) << "a failure does not stop the run";
    EXPECT_EQ(engine.ErrorCount, 2);
    EXPECT_TRUE(view.errorsVisible);
    EXPECT_EQ(view.errorCaption, u"2");
    const std::string expected = "\r\nERROR\r\nPRINT (N'\xD1\xEE\xE7\xE4\xE0\xF2\xFC')\r\nx = 2\r\n"
                                 "\r\nERROR\r\nSELECT 3\r\n";
    EXPECT_EQ(readBytes(logPath), expected);

    ASSERT_EQ(view.notices.size(), 1u);
    EXPECT_EQ(view.notices[0], u"Oбновление не установлено! Перезагрузите компьютер. Попробуйте установить обновление заново.");
    EXPECT_EQ(view.actionText, u"Oбновление данных...");
    EXPECT_EQ(view.progressMaxValue, 100);
    EXPECT_EQ(view.progressPos, 12) << "the bar keeps the old maximum, now read against 100";
    EXPECT_TRUE(view.closeOffered);
}

TEST_F(RunnerTest, EachEntryIsOnDiskBeforeTheNextTick)
{
    query.failWhen = [](const std::string&) { return true; };
    engine.Timer1Timer();
    EXPECT_EQ(readBytes(logPath), "\r\nERROR\r\nSELECT 1\r\n") << "no entry waits in a buffer";
    // The window counts it at once: "Ошибки:" and the count appear with the
    // first failure, while the run goes on.
    EXPECT_TRUE(view.errorsVisible);
    EXPECT_EQ(view.errorCaption, u"1");
    EXPECT_TRUE(view.timerEnabled);
}

TEST_F(RunnerTest, BusyQueryHoldsTheRunAndTurnsLabel6Red)
{
    query.active = true;
    engine.Timer1Timer();
    engine.Timer1Timer();
    EXPECT_TRUE(query.executed.empty());
    EXPECT_EQ(view.label6Colour, kRed);
    EXPECT_EQ(engine.LMDMemo001.text(), kScript);
    query.active = false;
    engine.Timer1Timer();
    EXPECT_EQ(view.label6Colour, kBlack);
    ASSERT_EQ(query.executed.size(), 1u);
    EXPECT_EQ(sent(0), u"SELECT 1");
}

TEST_F(RunnerTest, NestedTicksNeverRepeatOrSkipABatch)
{
    // Every message pump tries to run a tick inside the running one.
    view.onProcessMessages = [this] { engine.Timer1Timer(); };
    runToCompletion();
    ASSERT_EQ(query.executed.size(), 3u);
    EXPECT_EQ(sent(0), u"SELECT 1");
    EXPECT_EQ(sent(1), u"PRINT (N'Создать')\r\nx = 2");
    EXPECT_EQ(sent(2), u"SELECT 3");
    EXPECT_EQ(view.notices.size(), 1u);
}

TEST_F(RunnerTest, WindowClosedWhileABatchExecutesBooksNothingMore)
{
    query.failWhen = [](const std::string&) { return true; };
    view.windowClosesWhileWaiting = true;
    engine.Timer1Timer();
    EXPECT_EQ(query.executed.size(), 1u);
    EXPECT_EQ(query.cancels, 1) << "the batch is cancelled";
    EXPECT_EQ(engine.ErrorCount, 0) << "its fate is left to the server";
    EXPECT_FALSE(view.errorsVisible);
    EXPECT_EQ(readBytes(logPath), "");
}

TEST_F(RunnerTest, BatchAskedForWhileOneExecutesIsNotStarted)
{
    // The developer button "2" pressed while the window waits for the
    // server: the running batch keeps the connection to itself.
    query.failWhen = [this](const std::string&) {
        engine.Button2Click();
        return false;
    };
    engine.Timer1Timer();
    EXPECT_EQ(query.executed, std::vector<std::string>{"SELECT 1"});
}

TEST_F(RunnerTest, UnwritableLogStillCountsTheFailureAndRaises)
{
    query.failWhen = [](const std::string&) { return true; };
    engine.LogFile.close(); // the log is not open: every write fails
    engine.LMDMemo2.setText(u"SELECT 1");
    EXPECT_THROW(engine.Button2Click(), IoError);
    EXPECT_EQ(engine.ErrorCount, 1);
    EXPECT_TRUE(view.errorsVisible);
    EXPECT_FALSE(query.isActive());
}

TEST_F(RunnerTest, DeveloperButtons)
{
    engine.Button3Click(); // "1": extracts batch 1 without executing it
    EXPECT_EQ(engine.LMDMemo2.text(), u"SELECT 1");
    EXPECT_TRUE(query.executed.empty());

    query.failWhen = [](const std::string&) { return true; };
    engine.Button2Click(); // "2" twice: the same text, counted and logged twice
    engine.Button2Click();
    EXPECT_EQ(query.executed, (std::vector<std::string>{"SELECT 1", "SELECT 1"}));
    EXPECT_EQ(engine.ErrorCount, 2);

    query.failWhen = nullptr;
    engine.Timer1Timer(); // the batch taken by "1" is skipped
    ASSERT_EQ(query.executed.size(), 3u);
    EXPECT_EQ(sent(2), u"PRINT (N'Создать')\r\nx = 2");

    engine.Button5Click(); // "Стоп"
    EXPECT_FALSE(view.timerEnabled);
    EXPECT_TRUE(engine.LogFile.isOpen());
}

TEST_F(RunnerTest, CompletionDecidesFromTheErrorCountersCaption)
{
    // The caption is read back as a number: zero or less is success. The
    // count of the run is held against it as well, so that a caption that
    // somehow reads 0 never turns failed batches into a success notice.
    const std::u16string success = u"Oбновление установлено успешно.";
    const std::u16string failure =
        u"Oбновление не установлено! Перезагрузите компьютер. Попробуйте установить обновление заново.";
    struct Row {
        const char* name;
        std::u16string caption;
        int count;
        const std::u16string& notice;
    };
    const Row rows[] = {
        {"no failed batch", u"0", 0, success},
        {"failed batches", u"2", 2, failure},
        {"a caption at zero or below is success", u"-1", 0, success},
        {"the caption reads failures the count lacks: the caption decides", u"3", 0, failure},
        {"the count holds failures the caption lacks: no success", u"0", 1, failure},
        {"a caption that is no number proves nothing", u"две", 0, failure},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view = FakeView{};
        startLog();
        view.errorCaption = row.caption;
        engine.ErrorCount = row.count;
        engine.FinishRun();
        ASSERT_EQ(view.notices.size(), 1u);
        EXPECT_EQ(view.notices[0], row.notice);
        EXPECT_TRUE(view.closeOffered);
    }
}

TEST_F(RunnerTest, CompletingTwiceFailsAtTheClosedLog)
{
    runToCompletion();
    ASSERT_EQ(view.notices.size(), 1u);
    view.progressPos = 3;
    EXPECT_THROW(engine.Button3Click(), IoError);
    EXPECT_EQ(view.notices.size(), 1u) << "no second result";
}

} // namespace
} // namespace fondrest::testing
