#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fondrest {

class Installer;

// The program's course from the window's building to the exit status,
// whatever window shows it. Each step (building the window; the start-up
// questions with the event loop) runs inside it: an error that escapes a
// step ends that step, is shown in the error box (its text shaped by
// errorBoxText) and makes the status a failure.
//
//   ProgramCourse course(showErrorBox);
//   course.step([&] { form = makeWindow(); });
//   if (!form) return course.exitStatus(nullptr);
//   course.step([&] { if (form->showAtStart()) runEventLoop(); });
//   return course.exitStatus(&form->installer());
class ProgramCourse {
public:
    explicit ProgramCourse(std::function<void(const std::u16string&)> showErrorBox);

    void step(const std::function<void()>& step);
    bool failed() const { return m_failed; }

    // 0 when no step failed, whatever the user answered; 1 otherwise. When
    // the window closed while a call to the server was still out, the process
    // ends here with that status (endProgram).
    int exitStatus(const Installer* installer) const;

private:
    std::function<void(const std::u16string&)> m_showErrorBox;
    bool m_failed = false;
};

} // namespace fondrest
