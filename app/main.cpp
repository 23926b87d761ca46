// The installer: one window, two backup questions before it appears, and the
// run of the update script once "Выполнить" is pressed.
#include "form1.h"
#include "platform.h"

#include <QApplication>

namespace {

int runInstaller(int& argc, char** argv)
{
    QApplication app(argc, argv);

    TForm1 form;
    Form1 = &form;
    if (form.showAtStart())
        QApplication::exec();
    Form1 = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    fondrest::app::preparePlatform();
    try {
        runInstaller(argc, argv);
    } catch (...) {
        // Every path of the program ends with exit code 0.
    }
    return 0;
}
