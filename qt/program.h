#pragma once

#include <functional>
#include <memory>

class TForm1;

namespace fondrest::qt {

// Makes the program's window; may throw when it cannot.
using WindowFactory = std::function<std::unique_ptr<TForm1>()>;

// The program's course once the application object exists: builds the
// window, asks the start-up questions and runs the event loop until the
// window closes. Returns the process's exit status: 0 when the window was
// built, whatever the user answered; 1 when an error ended the program (the
// window could not be built, or an error escaped the start-up questions or
// the event loop), after the error box has said why. When the window closed
// while a call to the server was still out, the process ends without
// returning (fondrest::endProgram).
int runInstaller(const WindowFactory& makeWindow);

} // namespace fondrest::qt
