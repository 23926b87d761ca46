/*
 * Tests how the engine finds the next batch in its live text, LMDMemo001, and what it does on
 * reaching the end marker. A batch lies between two GO lines; its trimmed lines go to LMDMemo2 and
 * its source lines are emptied, while the closing GO stays to open the next one. When no batch is
 * found before the end marker, the line count of LMDMemo002 decides whether the texts move down
 * one place, the run finishes, or nothing happens.
 */
#include "engine_fixture.h"

#include <vector>

namespace fondrest::testing {
namespace {

// n lines: "" on every line, so that an end marker in the text that follows
// can be placed at a chosen index.
std::u16string linesOf(int n, const std::u16string& line = u"x")
{
    std::u16string out;
    for (int i = 0; i < n; ++i) {
        // n lines need n - 1 breaks. With n = 0 the result is the empty text, which a LineBuffer
        // counts as no lines.
        if (i > 0)
            out += u"\r\n";
        out += line;
    }
    return out;
}

using LocatorTest = EngineTest;

TEST_F(LocatorTest, GoMarkerOnLineZeroNeverOpensABatch)
{
    engine.loadScripts(joinLines({u"GO", u"first", u"GO", u"second", u"GO", u"##END##", u""}), u"");
    engine.ExtractNextBatch();
    EXPECT_EQ(engine.BatchStartLine, 2);
    EXPECT_EQ(engine.BatchEndLine, 4);
    EXPECT_EQ(engine.LMDMemo2.text(), u"second");
    EXPECT_EQ(engine.LMDMemo001.line(0), u"GO") << "lines before the opening marker are never emptied";
    EXPECT_EQ(engine.LMDMemo001.line(1), u"first");
    EXPECT_EQ(engine.LMDMemo001.line(2), u"");
    EXPECT_EQ(engine.LMDMemo001.line(3), u"");
    EXPECT_EQ(engine.LMDMemo001.line(4), u"GO") << "the closing marker stays and opens the next batch";
}

TEST_F(LocatorTest, ScanStopsAtTheClosingLineAndLeavesTheEndMarkerAlone)
{
    startLog();
    engine.loadScripts(joinLines({u"", u"GO", u"a", u"GO", u"", u"##END##", u""}), u"");
    engine.ExtractNextBatch();
    EXPECT_EQ(engine.BatchStartLine, 1);
    EXPECT_EQ(engine.BatchEndLine, 3);
    EXPECT_EQ(engine.LMDMemo2.text(), u"a");
    EXPECT_EQ(engine.LMDMemo001.line(5), u"##END##");
    EXPECT_TRUE(view.notices.empty()) << "the run must not complete while a batch was found";
    EXPECT_TRUE(view.timerEnabled);

    engine.ExtractNextBatch(); // opens at 3, meets the end marker with nothing to chain
    EXPECT_EQ(engine.BatchStartLine, 3);
    EXPECT_EQ(engine.BatchEndLine, 0);
    EXPECT_EQ(engine.LMDMemo2.count(), 0);
    EXPECT_FALSE(view.timerEnabled);
    ASSERT_EQ(view.notices.size(), 1u);
    EXPECT_EQ(engine.LMDMemo001.line(3), u"GO") << "no batch, nothing emptied";
}

TEST_F(LocatorTest, LinesAreTrimmedAndBlankOnesLeftOut)
{
    // The 0x1F before z is trimmed as well, so trimming is not limited to spaces and tabs. Lines
    // that are blank after trimming are dropped from the batch, which leaves three of the six
    // lines between the markers.
    engine.loadScripts(joinLines({u"", u"GO", u"", u"  IF x", u"\t  y = 1 \t", u"   ", u"\x1f" u"z", u"GO", u"##END##"}), u"");
    engine.ExtractNextBatch();
    EXPECT_EQ(engine.LMDMemo2.text(), u"IF x\r\ny = 1\r\nz");
    EXPECT_EQ(engine.LMDMemo2.count(), 3);
    EXPECT_EQ(engine.LMDMemo001.count(), 9) << "emptying keeps the line count";
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(engine.LMDMemo001.line(k), u"") << k;
}

// An empty batch differs from no batch: BatchEndLine is 4, not 0, and the timer step still sends
// one empty text to the query.
TEST_F(LocatorTest, EmptyBatchSetsBothIndexesAndIsExecutedAsEmptyText)
{
    startLog();
    engine.loadScripts(joinLines({u"", u"GO", u"   ", u"", u"GO", u"##END##"}), u"");
    engine.Timer1Timer();
    EXPECT_EQ(engine.BatchStartLine, 1);
    EXPECT_EQ(engine.BatchEndLine, 4);
    EXPECT_EQ(engine.LMDMemo2.count(), 0);
    ASSERT_EQ(query.executed.size(), 1u);
    EXPECT_EQ(query.executed[0], "");
    EXPECT_EQ(engine.ErrorCount, 0);
}

struct MarkerCase {
    const char* name;
    std::u16string line;
    bool go;
    bool end;
};

void PrintTo(const MarkerCase& c, std::ostream* os)
{
    *os << c.name;
}

class MarkerTest : public ::testing::TestWithParam<MarkerCase> {};

// Any line that contains uppercase GO is a marker, even within GOTO or a comment, so such a line
// in a script's body splits the batch there.
TEST_P(MarkerTest, MarkersAreCaseSensitiveSubstrings)
{
    EXPECT_EQ(isGoMarker(GetParam().line), GetParam().go);
    EXPECT_EQ(isEndMarker(GetParam().line), GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MarkerTest,
    ::testing::Values(MarkerCase{"Go", u"GO", true, false},
                      MarkerCase{"Goto", u"  GOTO done", true, false},
                      MarkerCase{"CommentNamingGo", u"-- run the GO step", true, false},
                      MarkerCase{"LowerCase", u"go", false, false},
                      MarkerCase{"MixedCase", u"Go", false, false},
                      MarkerCase{"Apart", u"G O", false, false},
                      MarkerCase{"EndBetweenBlanks", u"   ##END##  ", false, true},
                      MarkerCase{"EndLowerCase", u"##end##", false, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(LocatorTest, GotoLineClosesTheBatch)
{
    engine.loadScripts(joinLines({u"", u"GO", u"a", u"  GOTO label", u"b", u"GO", u"##END##"}), u"");
    engine.ExtractNextBatch();
    EXPECT_EQ(engine.BatchEndLine, 3);
    EXPECT_EQ(engine.LMDMemo2.text(), u"a");
}

// Outcome by the line count of LMDMemo002 when the end marker is met without a batch: above 10 the
// texts move down, below 3 the run finishes, and from 3 to 10 neither happens. The rows sit on
// both sides of each limit.
struct ThresholdCase {
    int continuationLines;
    bool chains;
    bool finishes;
};

void PrintTo(const ThresholdCase& c, std::ostream* os)
{
    *os << c.continuationLines << " lines";
}

class ThresholdTest : public EngineTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdTest, ContinuationAboveTenFinishBelowThree)
{
    startLog();
    const ThresholdCase c = GetParam();
    // The end marker stands on line 19, beyond every continuation text here.
    std::u16string main = joinLines({u"", u"GO"});
    for (int i = 2; i < 20; ++i)
        main += u"\r\n";
    main += u"##END##\r\n";
    const std::u16string continuation = linesOf(c.continuationLines, u"x");
    engine.loadScripts(main, continuation);

    engine.ExtractNextBatch();

    EXPECT_EQ(engine.LMDMemo2.count(), 0);
    EXPECT_EQ(engine.BatchEndLine, 0);
    EXPECT_EQ(engine.LMDMemo001.text() == continuation, c.chains);
    // Finishing shows as two things together: the timer is switched off and exactly one notice
    // appears.
    EXPECT_EQ(!view.timerEnabled, c.finishes);
    EXPECT_EQ(view.notices.size(), c.finishes ? 1u : 0u);
    if (!c.chains) {
        EXPECT_EQ(engine.LMDMemo001.text(), main) << "neither step: the live text stays as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ThresholdTest,
                         ::testing::Values(ThresholdCase{11, true, false}, ThresholdCase{10, false, false},
                                           ThresholdCase{3, false, false}, ThresholdCase{2, false, true},
                                           ThresholdCase{0, false, true}),
                         [](const auto& info) { return "Lines" + std::to_string(info.param.continuationLines); });

TEST_F(LocatorTest, ContinuationStepThenNextScanStartsFromLineZero)
{
    startLog();
    std::u16string main = joinLines({u"", u"GO", u"a", u"GO", u""});
    for (int i = 5; i < 15; ++i)
        main += u"\r\n";
    main += u"##END##\r\n"; // end marker on line 14, then one empty line
    // Twelve lines, with the empty ones after the end marker as padding: at 10 or fewer the text
    // would not be moved in.
    const std::u16string continuation = joinLines({u"", u"GO", u"b", u"GO", u"", u"##END##", u"", u"", u"", u"", u"", u""});
    engine.loadScripts(main, continuation);
    // Differs from the continuation's 12 lines, so the later check proves that the maximum was set
    // anew when the text moved in.
    view.progressMaxValue = 17;

    engine.ExtractNextBatch();
    EXPECT_EQ(engine.LMDMemo2.text(), u"a");

    engine.ExtractNextBatch(); // meets the end marker, moves the continuation in
    EXPECT_EQ(engine.BatchStartLine, 3);
    EXPECT_EQ(engine.BatchEndLine, 0);
    EXPECT_EQ(engine.LMDMemo2.count(), 0);
    EXPECT_EQ(engine.LMDMemo001.text(), continuation);
    // LMDMemo003 was empty and moved down into this buffer, so nothing is left to chain after the
    // continuation.
    EXPECT_EQ(engine.LMDMemo002.count(), 0);
    EXPECT_EQ(view.progressMaxValue, 12);
    EXPECT_EQ(view.progressPos, 0);
    // A buffer turns red when it holds fewer than three lines: the live text now has 12, the other
    // three have none.
    EXPECT_NE(engine.LMDMemo001.colour(), kRed);
    EXPECT_EQ(engine.LMDMemo002.colour(), kRed);
    EXPECT_EQ(engine.LMDMemo003.colour(), kRed);
    EXPECT_EQ(engine.LMDMemo004.colour(), kRed);
    EXPECT_TRUE(view.notices.empty());

    engine.ExtractNextBatch();
    EXPECT_EQ(engine.BatchStartLine, 1);
    EXPECT_EQ(engine.BatchEndLine, 3);
    EXPECT_EQ(engine.LMDMemo2.text(), u"b");

    engine.ExtractNextBatch(); // end marker of the continuation, nothing left: the run ends
    EXPECT_FALSE(view.timerEnabled);
    EXPECT_EQ(view.notices.size(), 1u);
}

TEST_F(LocatorTest, ChainMovesEveryTextDownOnePlace)
{
    // The texts have 1, 2, 3 and 4 lines. After the move the buffers hold 2, 3, 4 and 0, so the
    // first and last are red and the middle two are not; "one" is discarded.
    engine.LMDMemo001.setText(u"one");
    engine.LMDMemo002.setText(u"two\r\n");
    engine.LMDMemo003.setText(u"3\r\n3\r\n3");
    engine.LMDMemo004.setText(u"four\r\n\r\n\r\n");
    engine.ChainBuffers();
    EXPECT_EQ(engine.LMDMemo001.text(), u"two\r\n");
    EXPECT_EQ(engine.LMDMemo002.text(), u"3\r\n3\r\n3");
    EXPECT_EQ(engine.LMDMemo003.text(), u"four\r\n\r\n\r\n");
    EXPECT_EQ(engine.LMDMemo004.text(), u"");
    EXPECT_EQ(engine.LMDMemo001.colour(), kRed) << "two lines";
    EXPECT_NE(engine.LMDMemo002.colour(), kRed);
    EXPECT_NE(engine.LMDMemo003.colour(), kRed);
    EXPECT_EQ(engine.LMDMemo004.colour(), kRed);
}

} // namespace
} // namespace fondrest::testing
