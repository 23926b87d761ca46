#pragma once

#include <windows.h>

#include <string>

// The system's message box, in the three kinds the installer shows. Each is
// modal to `owner`, the installer's window once it is on the screen; before
// that (the start-up questions) it has no owner and is modal to the whole
// program's thread.
namespace fondrest::win32 {

// The caption of every notice and of the error box, made from the running
// program's file name (fondrest::applicationTitle).
std::u16string applicationTitle();

// A question box: caption "Внимание!", question icon, the buttons Yes and No
// as Windows labels them ("Да" and "Нет" in Russian), No the default. True
// only for Yes; a box that cannot be shown is a No.
bool askQuestion(HWND owner, const std::u16string& text);

// A notice: the text, no icon, one OK, captioned with the application title.
void showNotice(HWND owner, const std::u16string& text);

// The error box: stop icon, one OK, the text as it stands (shaped by
// fondrest::errorBoxText), captioned with the application title.
void showErrorBox(HWND owner, const std::u16string& text);

} // namespace fondrest::win32
