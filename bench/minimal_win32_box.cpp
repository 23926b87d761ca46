// The smallest Win32 program that shows a message box: the yardstick for
// Upgrade.exe's start-up time under Wine. It shows one Yes/No question box,
// the kind the installer opens first; the timing tool ends it once the box
// has been drawn. Built twice: bare, and with the installer's manifest and
// the common controls of version 6 that it asks for, so that its box is
// drawn as the installer's is.
#include <windows.h>
#ifdef FONDREST_COMMON_CONTROLS_6
#include <commctrl.h>
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
#ifdef FONDREST_COMMON_CONTROLS_6
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
#endif
    MessageBoxW(nullptr, L"Start-up yardstick", L"minimal_win32_box",
                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL);
    return 0;
}
