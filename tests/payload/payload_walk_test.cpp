// The shipped texts walked through the real engine, tick by tick, as a run
// on a server that accepts every batch.
#include "codepage.h"
#include "designed_batches.h"
#include "expected_texts.h"
#include "fake_view.h"
#include "payload.h"
#include "payload_text.h"
#include "script_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fondrest::testing {
namespace {

class PayloadWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
            / ("fondrest-payload-walk-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        engine.loadScripts(fromUtf8(payload::mainScriptUtf8()), fromUtf8(payload::continuationUtf8()));
        engine.LogFile.create(m_dir / "upgrade.log");
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Runs one tick; returns the batch texts executed during it, UTF-8.
    std::vector<std::string> tick()
    {
        const std::size_t before = query.executed.size();
        engine.Timer1Timer();
        std::vector<std::string> executed;
        for (std::size_t i = before; i < query.executed.size(); ++i)
            executed.push_back(toUtf8(fromAnsi(query.executed[i])));
        return executed;
    }

    std::string logText() const
    {
        std::ifstream in(m_dir / "upgrade.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    FakeView view;
    FakeQuery query;
    ScriptEngine engine{view, query, Pauses{0, 0, 0, 0}, [](int) {}};

private:
    std::filesystem::path m_dir;
};

TEST_F(PayloadWalk, ThirtySevenBatchesInThirtyNineTicks)
{
    // Lines sent and the first line of each batch, by tick.
    struct Expected {
        int sentLines;
        const char* firstLine;
    };
    const Expected batches[] = {
        {2, "IF OBJECT_ID(N'dbo.aDimGbDP', 'P') IS NOT NULL"},
        {2, "IF OBJECT_ID(N'dbo.aDsuGbDP', 'P') IS NOT NULL"},
        {2, "IF OBJECT_ID(N'dbo.aNpGbDP', 'P') IS NOT NULL"},
        {2, "IF OBJECT_ID(N'dbo.aSuGbDP', 'P') IS NOT NULL"},
        {2, "IF OBJECT_ID(N'dbo.RmsMgfGbDP', 'P') IS NOT NULL"},
        {2, "IF OBJECT_ID(N'dbo.saNpGbDP', 'P') IS NOT NULL"},
        {2, "IF OBJECT_ID(N'dbo.urSuGbDP', 'P') IS NOT NULL"},
        {2, "SET QUOTED_IDENTIFIER OFF"},
        {3, "--"},
        {1, "PRINT (N'Создать процедуру [dbo].[urSuGbDP]')"},
        {538, "CREATE PROCEDURE dbo.urSuGbDP @IdAr INT"},
        {3, "--"},
        {1, "PRINT (N'Создать процедуру [dbo].[saNpGbDP]')"},
        {535, "CREATE PROCEDURE dbo.saNpGbDP @IdAr INT"},
        {3, "--"},
        {1, "PRINT (N'Создать процедуру [dbo].[RmsMgfGbDP]')"},
        {560, "CREATE PROCEDURE dbo.RmsMgfGbDP @IdOnNom INT"},
        {3, "--"},
        {1, "PRINT (N'Создать процедуру [dbo].[aSuGbDP]')"},
        {538, "CREATE PROCEDURE dbo.aSuGbDP @IdAr INT"},
        {3, "--"},
        {1, "PRINT (N'Создать процедуру [dbo].[aNpGbDP]')"},
        {560, "CREATE PROCEDURE dbo.aNpGbDP @IdAr INT"},
        {3, "--"},
        {1, "PRINT (N'Создать процедуру [dbo].[aDsuGbDP]')"},
        {538, "CREATE PROCEDURE dbo.aDsuGbDP @IdAr INT"},
        {1, "SET ANSI_NULLS OFF"},
        {3, "--"},
        {1, "PRINT (N'Создать процедуру [dbo].[aDimGbDP]')"},
        {560, "CREATE PROCEDURE dbo.aDimGbDP @IdAr INT"},
        {1, "INSERT INTO sprField (NameRasdel) VALUES ('-')"},
        {2, "Delete from sprField where NameRasdel='asM1'"},
        {16, "INSERT INTO sprField"},
        {16, "INSERT INTO sprField"},
        {1, "Update sprField set Field19='' where NameRasdel='asuM'"},
        {1, "Update sprField set Field21='0' where NameRasdel='asuM'"},
    };
    std::vector<Lines> sent; // by batch number - 1

    for (int t = 1; t <= 36; ++t) {
        SCOPED_TRACE("tick " + std::to_string(t));
        const auto executed = tick();
        ASSERT_EQ(executed.size(), 1u);
        const Lines lines = splitCrLf(executed[0]);
        const Expected& e = batches[t - 1];
        EXPECT_EQ(static_cast<int>(lines.size()), e.sentLines);
        EXPECT_EQ(lines.front(), e.firstLine);
        sent.push_back(lines);
    }
    // The lines before the first GO marker line are never touched.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine.LMDMemo001.line(i), u"");
    EXPECT_EQ(engine.LMDMemo001.line(4016), u"GO");

    // The progress bar, whose maximum the start of a run sets to the main
    // script's line count, has gone nearly all the way.
    EXPECT_EQ(engine.LMDMemo001.count(), 4027);
    EXPECT_EQ(view.progressPos, 4007);

    // Tick 37: the end marker moves the continuation text in; nothing is sent.
    // The bar now measures the continuation text and starts empty again,
    // though the run goes on where it was.
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(engine.LMDMemo001.text(), fromUtf8(payload::continuationUtf8()));
    EXPECT_EQ(view.progressMax(), 14);
    EXPECT_EQ(view.progressPos, 0);
    EXPECT_EQ(engine.LMDMemo002.count(), 0);
    EXPECT_TRUE(view.timerEnabled);
    EXPECT_TRUE(view.notices.empty());

    const auto executed = tick(); // 38
    ASSERT_EQ(executed.size(), 1u);
    sent.push_back(splitCrLf(executed[0]));

    // Tick 39 completes the run.
    EXPECT_TRUE(tick().empty());
    EXPECT_FALSE(view.timerEnabled);
    EXPECT_EQ(view.notices, std::vector<std::u16string>{u"Oбновление установлено успешно."});
    EXPECT_TRUE(view.closeOffered);
    EXPECT_FALSE(engine.LogFile.isOpen());
    EXPECT_EQ(engine.ErrorCount, 0);
    EXPECT_EQ(logText(), "");

    // Batches checked in full.
    EXPECT_EQ(sent[0], kBatch1);
    EXPECT_EQ(sent[7], kBatch8);
    EXPECT_EQ(sent[8], kBatch9);
    EXPECT_EQ(sent[9], kBatch10);
    EXPECT_EQ(sent[32], kBatch33);
    EXPECT_EQ(sent[36], kBatch37);

    // urSuGbDP (batch 11, W = 5) and RmsMgfGbDP (batch 17, W = 13): head,
    // first and last step.
    struct Create {
        int batch;
        const Lines& head;
        const Lines& first;
        const Lines& last;
    };
    const Create creates[] = {{11, kUrSuHead, kUrSuStep2002, kUrSuStep2023}, {17, kRmsHead, kRmsStep2002, kRmsStep2023}};
    for (const Create& c : creates) {
        SCOPED_TRACE("batch " + std::to_string(c.batch));
        const Lines& b = sent[static_cast<std::size_t>(c.batch - 1)];
        const auto stepStart = b.begin() + static_cast<std::ptrdiff_t>(c.head.size());
        ASSERT_GE(b.size(), c.head.size() + c.first.size() + c.last.size());
        EXPECT_EQ(Lines(b.begin(), stepStart), c.head);
        EXPECT_EQ(Lines(stepStart, stepStart + static_cast<std::ptrdiff_t>(c.first.size())), c.first);
        EXPECT_EQ(Lines(b.end() - static_cast<std::ptrdiff_t>(c.last.size()), b.end()), c.last);
    }

    // Every batch as the payload's layout designs it.
    std::vector<std::string> joined;
    for (const Lines& lines : sent)
        joined.push_back(joinCrLf(lines));
    EXPECT_EQ(joined, designedBatches());

    // Neither a marker line nor any line outside the batches was sent.
    for (const std::string& text : query.executed) {
        EXPECT_EQ(text.find("GO"), std::string::npos);
        EXPECT_EQ(text.find("##END##"), std::string::npos);
        EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
    }
    EXPECT_EQ(query.executed.size(), 37u);
}

// The lines before the first GO marker line of each text, and those after its
// last one, stay in the buffer untouched for the whole run.
TEST_F(PayloadWalk, LinesOutsideTheBatchesAreNeverSentOrEmptied)
{
    for (int t = 1; t <= 36; ++t)
        tick();
    const std::vector<std::string>& m = mainLines();
    for (int i : {0, 1, 2, 3})
        EXPECT_EQ(engine.LMDMemo001.line(i), fromUtf8(m[static_cast<std::size_t>(i)]));
    for (int i = 4016; i < 4027; ++i)
        EXPECT_EQ(engine.LMDMemo001.line(i), fromUtf8(m[static_cast<std::size_t>(i)])) << "line " << i;
    // Everything from the first GO marker line up to the last one was emptied.
    for (int i = 4; i < 4016; ++i)
        ASSERT_EQ(engine.LMDMemo001.line(i), u"") << "line " << i;

    tick(); // the continuation text moves in
    tick(); // its batch
    tick(); // the end of the run
    const std::vector<std::string>& c = continuationLines();
    EXPECT_EQ(engine.LMDMemo001.count(), 14);
    EXPECT_EQ(engine.LMDMemo001.line(0), u"");
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(engine.LMDMemo001.line(i), u"") << "line " << i;
    for (int i = 6; i < 14; ++i)
        EXPECT_EQ(engine.LMDMemo001.line(i), fromUtf8(c[static_cast<std::size_t>(i)])) << "line " << i;
    EXPECT_EQ(query.executed.size(), 37u);
}

} // namespace
} // namespace fondrest::testing
