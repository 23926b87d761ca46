// The installer: one window, two backup questions before it appears, and the
// run of the update script once "Выполнить" is pressed.
#include "form1.h"
#include "program.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return fondrest::win32::runInstaller(instance, [instance] { return std::make_unique<TForm1>(instance); });
}
