#include "program_course.h"

#include "error_box.h"
#include "installer.h"

#include <cstdlib>
#include <utility>

namespace fondrest {

ProgramCourse::ProgramCourse(std::function<void(const std::u16string&)> showErrorBox)
    : m_showErrorBox(std::move(showErrorBox))
{
}

void ProgramCourse::step(const std::function<void()>& step)
{
    std::u16string message;
    try {
        step();
        return;
    } catch (...) {
        message = currentErrorMessage();
    }
    m_failed = true;
    try {
        m_showErrorBox(errorBoxText(message));
    } catch (...) {
        // There is no one left to tell.
    }
}

int ProgramCourse::exitStatus(const Installer* installer) const
{
    const int status = m_failed ? EXIT_FAILURE : EXIT_SUCCESS;
    return installer ? endProgram(*installer, status) : status;
}

} // namespace fondrest
