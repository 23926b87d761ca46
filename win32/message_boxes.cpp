#include "message_boxes.h"

#include "application_title.h"
#include "wide.h"
#include "window_layout.h"

#include <vector>

namespace fondrest::win32 {

namespace {

int messageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type)
{
    // Without an owner the box disables every window of the thread, as a box
    // owned by the application would.
    if (!owner)
        type |= MB_TASKMODAL;
    return MessageBoxW(owner, wide(text).c_str(), wide(caption).c_str(), type);
}

} // namespace

std::u16string applicationTitle()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return fondrest::applicationTitle(u"");
        if (length < path.size())
            return fondrest::applicationTitle(u16({path.data(), length}));
        path.resize(path.size() * 2);
    }
}

bool askQuestion(HWND owner, const std::u16string& text)
{
    try {
        return messageBox(owner, text, std::u16string(fondrest::layout::kQuestionCaption),
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            == IDYES;
    } catch (...) {
        return false; // a box that cannot be shown gives no consent
    }
}

void showNotice(HWND owner, const std::u16string& text)
{
    messageBox(owner, text, applicationTitle(), MB_OK);
}

void showErrorBox(HWND owner, const std::u16string& text)
{
    messageBox(owner, text, applicationTitle(), MB_OK | MB_ICONSTOP);
}

} // namespace fondrest::win32
