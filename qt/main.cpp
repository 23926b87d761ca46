// The installer: one window, two backup questions before it appears, and the
// run of the update script once "Выполнить" is pressed.
#include "form1.h"
#include "platform.h"
#include "program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    fondrest::qt::preparePlatform();
    fondrest::qt::reportFailedWindowSystemStart(true);
    QApplication app(argc, argv);
    fondrest::qt::reportFailedWindowSystemStart(false);
    return fondrest::qt::runInstaller([] { return std::make_unique<TForm1>(); });
}
