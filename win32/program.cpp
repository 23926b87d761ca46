#include "program.h"

#include "form1.h"
#include "message_boxes.h"
#include "program_course.h"

#include <commctrl.h>

#include <cstdlib>

namespace fondrest::win32 {

int runInstaller(HINSTANCE instance, const WindowFactory& makeWindow)
{
    ProgramCourse course([](const std::u16string& text) { showErrorBox(nullptr, text); });
    std::unique_ptr<TForm1> form;
    course.step([&] {
        // The common controls of version 6 (the manifest asks for them): the
        // progress bar, and the system's look for buttons and fields.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        TForm1::registerClass(instance);
        form = makeWindow();
    });
    if (!form)
        return EXIT_FAILURE;
    Form1 = form.get();
    course.step([&] {
        if (form->showAtStart())
            form->runEventLoop();
    });
    Form1 = nullptr;
    return course.exitStatus(&form->installer());
}

} // namespace fondrest::win32
