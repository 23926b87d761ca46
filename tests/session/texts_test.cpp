// What both windows show the same way: the error box's text and the caption
// of notices and error boxes.
#include "application_title.h"
#include "codepage.h"
#include "error_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fondrest::testing {
namespace {

std::u16string repeated(std::u16string_view text, int times)
{
    std::u16string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::vector<std::u16string> lines(const std::u16string& text)
{
    std::vector<std::u16string> out(1);
    for (char16_t c : text) {
        if (c == u'\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

TEST(ErrorBoxText, AppendsAFullStopAfterCharactersThatSortAfterIt)
{
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"Cannot write the update log", u"Cannot write the update log."},
        {u"Done.", u"Done."},
        {u"Stop!", u"Stop!"},         // '!' 0x21
        {u"(see log)", u"(see log)"}, // ')' 0x29
        {u"a,", u"a,"},               // ',' 0x2C
        {u"a-", u"a-"},               // '-' 0x2D
        {u"a/", u"a/."},              // '/' 0x2F
        {u"code 5", u"code 5."},
        {u"trailing ", u"trailing "},
        {u"Ошибка", u"Ошибка."},
        {u"", u""},
    };
    for (const auto& [message, shown] : rows)
        EXPECT_EQ(errorBoxText(message), shown) << toUtf8(message);
}

TEST(ErrorBoxText, ShowsOnlyWhatCanBeShownAndNoMoreThanFitsTheScreen)
{
    const std::u16string lone(1, char16_t(0xD800));
    const std::u16string pair = u"\U0001F600"; // one character, two code units
    struct Row {
        const char* name;
        std::u16string message;
        std::u16string shown; // empty: only the bounds are checked
    };
    const Row rows[] = {
        {"line ends and tabs", u"a\r\nb\rc\td", u"a\nb\nc d."},
        {"control characters", std::u16string(u"a") + char16_t(0) + char16_t(0x1B) + char16_t(0x85) + u"b",
         u"a\uFFFD\uFFFD\uFFFDb."},
        {"a lone surrogate and a pair", u"x" + lone + u"y" + pair, u"x\uFFFDy" + pair + u"."},
        {"non-characters", u"a\uFFFE\uFDD0\U0001FFFFb", u"a\uFFFD\uFFFD\uFFFDb."},
        {"a long line breaks at a blank", repeated(u"a", 50) + u" " + repeated(u"b", 20),
         repeated(u"a", 50) + u"\n" + repeated(u"b", 20) + u"."},
        {"a long word breaks where the line is full", repeated(u"c", 70),
         repeated(u"c", 56) + u"\n" + repeated(u"c", 14) + u"."},
        {"4000 characters of words", repeated(u"word ", 800), {}},
        {"one word of 4000 characters", repeated(u"x", 4000), {}},
        {"3000 lines", repeated(u"line\n", 3000), {}},
        {"3000 emoji", repeated(pair, 3000), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::u16string shown = errorBoxText(row.message);
        if (!row.shown.empty()) {
            EXPECT_EQ(shown, row.shown);
            continue;
        }
        const std::vector<std::u16string> all = lines(shown);
        EXPECT_EQ(all.size(), 20u);
        for (const std::u16string& line : all) {
            EXPECT_LE(line.size(), 56u);
            EXPECT_FALSE(!line.empty() && line.back() >= 0xD800 && line.back() <= 0xDBFF) << "a pair stays whole";
        }
        EXPECT_EQ(shown.back(), u'\u2026') << "text was left out";
        EXPECT_EQ(row.message.rfind(all.front(), 0), 0u) << "it begins as the message does";
    }
}

TEST(ApplicationTitle, FileNameCutAtItsFirstFullStopWithTheRestLowered)
{
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"/opt/x/Upgrade", u"Upgrade"},
        {u"UPGRADE.EXE", u"Upgrade"},
        {u"/usr/local/bin/UPGRADE.EXE", u"Upgrade"},
        {u"C:\\Программы\\UPGRADE.EXE", u"Upgrade"},
        {u"my.prog.exe", u"my"}, // the first letter keeps its case
        {u"/bin/setup", u"setup"},
        {u"/a.b/UpGrade", u"Upgrade"}, // a full stop in a folder does not count
        {u"УСТАНОВКА.exe", u"Установка"},
        {u"/opt/ЁЖИК", u"Ёжик"},
        {u".hidden", u""},
        {u"", u""},
    };
    for (const auto& [path, title] : rows)
        EXPECT_EQ(applicationTitle(path), title) << toUtf8(path);
}

} // namespace
} // namespace fondrest::testing
