#pragma once

#include <windows.h>

#include <functional>
#include <memory>

class TForm1;

namespace fondrest::win32 {

// Makes the program's window; may throw when it cannot.
using WindowFactory = std::function<std::unique_ptr<TForm1>()>;

// The program's course: registers the window class, builds the window, asks
// the start-up questions and runs the message loop until the window closes.
// Returns the process's exit status: 0 when the window was built, whatever
// the user answered; 1 when an error ended the program, after the error box
// has said why (fondrest::ProgramCourse). When the window closed while a call
// to the server was still out, the process ends without returning
// (fondrest::endProgram).
int runInstaller(HINSTANCE instance, const WindowFactory& makeWindow);

} // namespace fondrest::win32
