#include "program.h"

#include "error_box.h"
#include "form1.h"
#include "message_boxes.h"

#include <QApplication>

#include <cstdlib>

namespace fondrest::qt {

namespace {

// Runs one step of the program's course; an error that escapes it is shown
// in the error box and makes the program's status a failure.
template <class Step>
void runStep(Step&& step, bool& failed)
{
    std::u16string message;
    try {
        step();
        return;
    } catch (...) {
        message = currentErrorMessage();
    }
    failed = true;
    try {
        showErrorBox(QString::fromStdU16String(errorBoxText(message)));
    } catch (...) {
        // There is no one left to tell.
    }
}

} // namespace

int runInstaller(const WindowFactory& makeWindow)
{
    bool failed = false;
    std::unique_ptr<TForm1> form;
    runStep([&] { form = makeWindow(); }, failed);
    if (!form)
        return EXIT_FAILURE;
    Form1 = form.get();
    runStep(
        [&] {
            if (form->showAtStart())
                QApplication::exec();
        },
        failed);
    Form1 = nullptr;
    return endProgram(form->installer(), failed ? EXIT_FAILURE : EXIT_SUCCESS);
}

} // namespace fondrest::qt
