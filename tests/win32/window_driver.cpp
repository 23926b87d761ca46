// fondrest-window-driver: reads and presses the installer's window and its
// message boxes from another process, through window messages only, the way
// the end-to-end tests need it under Wine (where an X tool sees the
// top-level windows but not their controls). Run under the same Wine prefix
// as the installer.
//
//   box CAPTION SECONDS       waits for a message box with this caption and
//                             prints it: "caption", "text" (the box's text,
//                             dialog item 0xFFFF), "icon" (yes/no), one
//                             "button" line per button in order, "default"
//   answer CAPTION BUTTON     presses the box's button of that text ("&Да")
//                             and waits until the box has gone
//   window CAPTION SECONDS    waits for the visible window with this caption
//                             and prints "frame" and "client" (left, top,
//                             width, height on the screen) and one "control"
//                             line per child: name, visible, enabled, left,
//                             top, width, height within the client area,
//                             text. A password field's text is never read.
//   press CAPTION NAME        presses the window's button NAME ("Button1")
//   close CAPTION             closes the window as its close box does
//   gone CAPTION SECONDS      waits until no visible window has this caption
//
// Texts are printed in UTF-8 with "\r", "\n" and "\\" escaped. Exit status 0
// on success, 1 when the window or the control is not there in time, 2 on a
// usage error.
#include "control_ids.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT kTimeoutMs = 5000; // for one message to another process
constexpr wchar_t kWindowClass[] = L"TForm1"; // the installer's window

void write(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring escaped(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\r')
            out += L"\\r";
        else if (c == L'\n')
            out += L"\\n";
        else if (c == L'\\')
            out += L"\\\\";
        else
            out += c;
    }
    return out;
}

std::wstring textOf(HWND hwnd)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kTimeoutMs, &copied))
        return {};
    text.resize(copied);
    return text;
}

std::wstring classOf(HWND hwnd)
{
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

std::vector<HWND> childrenOf(HWND parent)
{
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

// The visible top-level window with this caption (of the message box class,
// when asked), waited for up to `seconds`.
HWND findWindow(const wchar_t* windowClass, const std::wstring& caption, double seconds)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        HWND found = nullptr;
        for (HWND hwnd = FindWindowExW(nullptr, nullptr, windowClass, caption.c_str()); hwnd;
             hwnd = FindWindowExW(nullptr, hwnd, windowClass, caption.c_str())) {
            if (IsWindowVisible(hwnd)) {
                found = hwnd;
                break;
            }
        }
        if (found || GetTickCount64() >= deadline)
            return found;
        Sleep(50);
    }
}

bool isButton(HWND hwnd)
{
    return _wcsicmp(classOf(hwnd).c_str(), L"Button") == 0;
}

int box(const std::wstring& caption, double seconds)
{
    HWND box = findWindow(L"#32770", caption, seconds);
    if (!box)
        return 1;
    write(L"caption: " + escaped(textOf(box)) + L"\n");
    write(L"text: " + escaped(textOf(GetDlgItem(box, 0xFFFF))) + L"\n");
    bool icon = false;
    std::wstring defaultButton;
    for (HWND child : childrenOf(box)) {
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (_wcsicmp(classOf(child).c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON
            && (style & WS_VISIBLE) && SendMessageW(child, STM_GETICON, 0, 0))
            icon = true;
        if (isButton(child) && (style & WS_VISIBLE)) {
            write(L"button: " + escaped(textOf(child)) + L"\n");
            if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                defaultButton = textOf(child);
        }
    }
    write(std::wstring(L"icon: ") + (icon ? L"yes" : L"no") + L"\n");
    write(L"default: " + escaped(defaultButton) + L"\n");
    return 0;
}

int answer(const std::wstring& caption, const std::wstring& button)
{
    HWND box = findWindow(L"#32770", caption, 10);
    if (!box)
        return 1;
    for (HWND child : childrenOf(box)) {
        if (isButton(child) && textOf(child) == button) {
            PostMessageW(child, BM_CLICK, 0, 0);
            // The box has gone once its loop has taken the press.
            const ULONGLONG deadline = GetTickCount64() + 10000;
            while (IsWindow(box) && IsWindowVisible(box) && GetTickCount64() < deadline)
                Sleep(20);
            return IsWindow(box) && IsWindowVisible(box) ? 1 : 0;
        }
    }
    return 1;
}

std::wstring rectText(const RECT& r)
{
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L" "
        + std::to_wstring(r.bottom - r.top);
}

int window(const std::wstring& caption, double seconds)
{
    HWND window = findWindow(kWindowClass, caption, seconds);
    if (!window)
        return 1;
    RECT frame;
    GetWindowRect(window, &frame);
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    write(L"frame: " + rectText(frame) + L"\n");
    write(L"client: " + rectText(client) + L"\n");
    for (HWND child : childrenOf(window)) {
        const std::string_view name = fondrest::win32::nameOf(GetDlgCtrlID(child));
        if (name.empty())
            continue;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        // Windows refuses another process the text of a password field; the
        // tests never ask for it.
        const bool password = _wcsicmp(classOf(child).c_str(), L"Edit") == 0 && (style & ES_PASSWORD);
        write(L"control: " + std::wstring(name.begin(), name.end()) + L" " + (IsWindowVisible(child) ? L"1" : L"0")
              + L" " + (IsWindowEnabled(child) ? L"1" : L"0") + L" " + rectText(r) + L" "
              + (password ? L"" : escaped(textOf(child))) + L"\n");
    }
    return 0;
}

int press(const std::wstring& caption, const std::wstring& name)
{
    HWND window = findWindow(kWindowClass, caption, 10);
    if (!window)
        return 1;
    for (const fondrest::win32::ControlId& c : fondrest::win32::kControlIds) {
        if (std::wstring(c.control->name.begin(), c.control->name.end()) == name) {
            HWND button = GetDlgItem(window, c.id);
            if (!button || !isButton(button))
                return 1;
            PostMessageW(button, BM_CLICK, 0, 0);
            return 0;
        }
    }
    return 1;
}

int close(const std::wstring& caption)
{
    HWND window = findWindow(kWindowClass, caption, 10);
    if (!window)
        return 1;
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

int gone(const std::wstring& caption, double seconds)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (findWindow(nullptr, caption, 0)) {
        if (GetTickCount64() >= deadline)
            return 1;
        Sleep(50);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    const auto seconds = [&](std::size_t i) { return i < args.size() ? std::wcstod(args[i].c_str(), nullptr) : 0.0; };
    if (args.size() == 3 && args[0] == L"box")
        return box(args[1], seconds(2));
    if (args.size() == 3 && args[0] == L"answer")
        return answer(args[1], args[2]);
    if (args.size() == 3 && args[0] == L"window")
        return window(args[1], seconds(2));
    if (args.size() == 3 && args[0] == L"press")
        return press(args[1], args[2]);
    if (args.size() == 2 && args[0] == L"close")
        return close(args[1]);
    if (args.size() == 3 && args[0] == L"gone")
        return gone(args[1], seconds(2));
    std::fprintf(stderr, "usage: fondrest-window-driver box|answer|window|press|close|gone CAPTION [ARGUMENT]\n");
    return 2;
}
