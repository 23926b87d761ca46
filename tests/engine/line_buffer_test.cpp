/*
 * Pins down how LineBuffer counts, reads, edits and announces its lines, which the engine's line
 * indexes depend on. A parameterised suite covers reading; the edit tests cover replacing and
 * appending, where the rule that an empty text has no lines shows most; the last test counts what
 * a listener hears.
 */
#include "line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fondrest::LineBuffer;

namespace {

struct CountCase {
    const char* name;
    std::u16string text;
    int count;
    std::vector<std::u16string> lines;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineCounting : public ::testing::TestWithParam<CountCase> {};

TEST_P(LineCounting, CountsAndReadsLinesBetweenCrLfPairs)
{
    const CountCase& c = GetParam();
    LineBuffer b;
    b.setText(c.text);
    EXPECT_EQ(b.count(), c.count);
    for (int i = 0; i < static_cast<int>(c.lines.size()); ++i)
        EXPECT_EQ(b.line(i), c.lines[static_cast<std::size_t>(i)]) << "line " << i;
    // Reading outside the range, on either side, gives the empty text and does not throw, so an
    // empty result alone does not prove that a line exists.
    EXPECT_EQ(b.line(c.count), u"") << "one past the last line";
    EXPECT_EQ(b.line(c.count + 100), u"");
    EXPECT_EQ(b.line(-1), u"");
    EXPECT_EQ(b.text(), c.text) << "the text comes back exactly as stored";
}

// The count is the number of CRLF pairs plus one, except that the empty text counts 0. So "GO\r\n"
// has two lines, the second empty, and a lone CR or LF does not split a line.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineCounting,
    ::testing::Values(
        CountCase{"Empty", u"", 0, {}},
        CountCase{"GoAlone", u"GO", 1, {u"GO"}},
        CountCase{"GoThenBreak", u"GO\r\n", 2, {u"GO", u""}},
        CountCase{"OnlyBreak", u"\r\n", 2, {u"", u""}},
        CountCase{"ThreeLines", u"a\r\n  b \r\nc", 3, {u"a", u"  b ", u"c"}},
        CountCase{"LoneCrAndLfStayInLine", u"a\rb\nc\r\nd", 2, {u"a\rb\nc", u"d"}},
        CountCase{"Cyrillic", u"-- Создать\r\n", 2, {u"-- Создать", u""}}),
    [](const auto& info) { return info.param.name; });

TEST(LineBufferEdit, ReplaceEmptiesALineAndKeepsTheCount)
{
    LineBuffer b;
    b.setText(u"GO\r\nx\r\nGO\r\n");
    // The text has four lines, 0 to 3, the last one empty after the final break. Index 4 is
    // therefore the first one past the end.
    b.replaceLine(1, u"");
    EXPECT_EQ(b.count(), 4);
    EXPECT_EQ(b.text(), u"GO\r\n\r\nGO\r\n");
    b.replaceLine(1, u""); // replacing an empty line with the empty text changes nothing
    EXPECT_EQ(b.text(), u"GO\r\n\r\nGO\r\n");
    b.replaceLine(4, u"past the end is ignored");
    EXPECT_EQ(b.count(), 4);
}

TEST(LineBufferEdit, EmptyingTheOnlyLineLeavesTheEmptyText)
{
    LineBuffer b;
    b.setText(u"GO");
    // The one line becomes the empty text, which counts as no lines, so here replacing does change
    // the count, from 1 to 0.
    b.replaceLine(0, u"");
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.text(), u"");
}

TEST(LineBufferEdit, AppendJoinsWithCrLfAndNoFinalBreak)
{
    LineBuffer b;
    b.appendLine(u"a");
    b.appendLine(u"b");
    b.appendLine(u"c");
    EXPECT_EQ(b.count(), 3);
    EXPECT_EQ(b.text(), u"a\r\nb\r\nc");

    LineBuffer afterBreak;
    // "a\r\n" already has an empty second line. Appending adds another break and does not fill
    // that line, which gives a, empty, b.
    afterBreak.setText(u"a\r\n");
    afterBreak.appendLine(u"b");
    EXPECT_EQ(afterBreak.count(), 3);
    EXPECT_EQ(afterBreak.text(), u"a\r\n\r\nb");

    LineBuffer empty;
    empty.appendLine(u"");
    EXPECT_EQ(empty.count(), 0) << "a buffer cannot hold exactly one empty line";

    b.clear();
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.text(), u"");
}

TEST(LineBufferView, ListenerHearsTextAndColourChanges)
{
    struct Recorder : fondrest::LineBufferListener {
        int texts = 0;
        std::vector<fondrest::Colour> colours;
        void textChanged() override { ++texts; }
        void colourChanged(fondrest::Colour c) override { colours.push_back(c); }
    } rec;
    LineBuffer b;
    b.setListener(&rec);
    b.setText(u"a\r\nb");
    b.replaceLine(0, u"");
    b.appendLine(u"c");
    b.setColour(fondrest::kRed);
    // One call each for setText, replaceLine and appendLine; setting the colour is reported only
    // through colourChanged.
    EXPECT_EQ(rec.texts, 3);
    ASSERT_EQ(rec.colours.size(), 1u);
    EXPECT_EQ(rec.colours[0], 255u);
    EXPECT_EQ(b.colour(), 255u);
}

} // namespace
