#include "program.h"

#include "form1.h"
#include "message_boxes.h"
#include "program_course.h"

#include <QApplication>

#include <cstdlib>

namespace fondrest::qt {

int runInstaller(const WindowFactory& makeWindow)
{
    ProgramCourse course([](const std::u16string& text) { showErrorBox(QString::fromStdU16String(text)); });
    std::unique_ptr<TForm1> form;
    course.step([&] { form = makeWindow(); });
    if (!form)
        return EXIT_FAILURE;
    Form1 = form.get();
    course.step([&] {
        if (form->showAtStart())
            QApplication::exec();
    });
    Form1 = nullptr;
    return course.exitStatus(&form->installer());
}

} // namespace fondrest::qt
