// The program's course around a window, whatever window: the exit status and
// the error box for an error that escapes building the window or running it.
#include "codepage.h"
#include "error_box.h"
#include "program_course.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace fondrest::testing {
namespace {

TEST(ProgramCourse, AnErrorThatEscapesAStepIsShownAndFailsTheProgram)
{
    struct Row {
        const char* name;
        std::function<void()> build;
        std::function<void()> run;
        std::vector<std::u16string> boxes;
        int status;
    };
    const auto fine = [] {};
    const Row rows[] = {
        {"both steps succeed", fine, fine, {}, 0},
        {"the window cannot be built", [] { throw std::runtime_error("cannot initialise the ODBC driver manager"); },
         fine, {u"cannot initialise the ODBC driver manager."}, 1},
        {"an error escapes the event loop", fine, [] { throw std::runtime_error("Ошибка"); }, {u"Ошибка."}, 1},
        {"an error without a message", fine, [] { throw 42; }, {std::u16string(kUnknownError) + u"."}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::u16string> shown;
        ProgramCourse course([&](const std::u16string& text) { shown.push_back(text); });
        course.step(row.build);
        bool reached = false;
        course.step([&] {
            reached = true;
            row.run();
        });
        EXPECT_TRUE(reached) << "a failed step does not stop the course";
        EXPECT_EQ(shown, row.boxes);
        EXPECT_EQ(course.failed(), row.status != 0);
        EXPECT_EQ(course.exitStatus(nullptr), row.status);
    }
}

TEST(ProgramCourse, AnErrorBoxThatFailsItselfLeavesTheFailureStanding)
{
    ProgramCourse course([](const std::u16string&) { throw std::runtime_error("no screen"); });
    EXPECT_NO_THROW(course.step([] { throw std::runtime_error("refused"); }));
    EXPECT_EQ(course.exitStatus(nullptr), 1);
}

} // namespace
} // namespace fondrest::testing
