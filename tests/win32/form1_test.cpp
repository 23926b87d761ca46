// The Win32 window as it is built and as it shows what the installer tells
// it: geometry, texts, fonts, the hidden fields, the Tab order, the keys,
// the developer panel's views and the close. Run under Wine with a display;
// the boxes and whole runs are the end-to-end tests' (upgrade_exe_test.cpp).
#include "codepage.h"
#include "control_ids.h"
#include "fake_database.h"
#include "fake_view.h"
#include "form1.h"
#include "wide.h"

#include <commctrl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fondrest::testing {
namespace {

namespace layout = fondrest::layout;
using win32::idOf;

// The window as the program builds it, over stand-ins for the database, with
// no pauses, a timer that does not tick on its own during a test and a
// settings path that does not exist. Never shown through its start-up
// questions (boxes are the end-to-end tests' part): shown() shows it as a Yes
// to both would.
class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        TForm1::registerClass(GetModuleHandleW(nullptr));
        InstallerConfig config;
        config.pauses = Pauses{0, 0, 0, 0};
        config.timerInterval = std::chrono::milliseconds(600000);
        config.settingsPath = std::filesystem::temp_directory_path() / "fondrest-win32-tests-no-settings.txt";
        form = std::make_unique<TForm1>(GetModuleHandleW(nullptr), config,
                                        DatabaseParts{&connection, &versionQuery, &query});
    }

    void shown()
    {
        ShowWindow(form->handle(), SW_SHOW);
        UpdateWindow(form->handle());
        form->loop().processMessages();
    }

    HWND control(const layout::Control& c) const { return GetDlgItem(form->handle(), idOf(c)); }

    RECT rectInClient(HWND hwnd) const
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        MapWindowPoints(nullptr, form->handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    static std::u16string textOf(HWND hwnd)
    {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
        return win32::u16(text);
    }

    // The text's extent and the line height in the control's font.
    static SIZE extentOf(HWND hwnd, const std::u16string& text)
    {
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
        const std::wstring shown = win32::wide(text);
        SIZE extent{};
        GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        return {extent.cx, metrics.tmHeight};
    }

    void TearDown() override
    {
        form.reset();
        // A close leaves the end of the message loop in the thread's queue;
        // the next test starts without it.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    FakeConnection connection;
    FakeVersionQuery versionQuery;
    FakeQuery query;
    std::unique_ptr<TForm1> form;
};

TEST_F(Win32WindowTest, WindowIsAFixedDialogFrameOfTheLayoutsClientSize)
{
    RECT client;
    GetClientRect(form->handle(), &client);
    EXPECT_EQ(client.right, 482);
    EXPECT_EQ(client.bottom, 373);
    const LONG style = GetWindowLongW(form->handle(), GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VSCROLL | WS_HSCROLL));
    EXPECT_FALSE(GetWindowLongW(form->handle(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    EXPECT_EQ(textOf(form->handle()), u"Установка обновления ПК \"Фондрест\"");
    EXPECT_FALSE(IsWindowVisible(form->handle())) << "hidden until the start-up questions are answered";
}

TEST_F(Win32WindowTest, ControlsStandWhereTheLayoutPutsThemWithTheirTexts)
{
    shown();
    for (const win32::ControlId& c : win32::kControlIds) {
        if (c.control == &layout::Panel1)
            continue; // the developer panel's caption
        SCOPED_TRACE(std::string(c.control->name));
        HWND hwnd = control(*c.control);
        ASSERT_NE(hwnd, nullptr);
        POINT origin{0, 0};
        for (const layout::Control* panel : {&layout::Panel4, &layout::Panel3, &layout::Panel2, &layout::Panel1}) {
            if (panel->name == c.control->parent)
                origin = {panel->box.x, panel->box.y};
        }
        const RECT r = rectInClient(hwnd);
        EXPECT_EQ(r.left, origin.x + c.control->box.x);
        EXPECT_EQ(r.top, origin.y + c.control->box.y);
        if (c.control->box.width == 0) {
            // A label sizes itself to its text, with the slack that keeps its
            // last glyph whole.
            const SIZE extent = extentOf(hwnd, textOf(hwnd));
            EXPECT_EQ(r.right - r.left, extent.cx + TForm1::kLabelSlack);
            EXPECT_EQ(r.bottom - r.top, extent.cy);
        } else {
            EXPECT_EQ(r.right - r.left, c.control->box.width);
            EXPECT_EQ(r.bottom - r.top, c.control->box.height);
        }
        // The password field's preset is not the window's to show; the
        // memos show the engine's buffers.
        const bool memo = c.control->box.height > 100;
        if (c.control != &layout::Edit4 && !memo) {
            EXPECT_EQ(textOf(hwnd), c.control->text);
        }
    }
    // The developer panel lies wholly beyond the right edge.
    EXPECT_GT(rectInClient(form->LMDMemo001).left, 482);
}

TEST_F(Win32WindowTest, FontsAndTheFieldsHiddenAtStart)
{
    shown();
    struct Row {
        const char* name;
        HWND control;
        const wchar_t* faces[2]; // the face, or the one with its metrics that stands in for it
        int height;              // character height in pixels
        bool bold;
    };
    const Row rows[] = {
        {"Label4", form->Label4, {L"Tahoma", L"Tahoma"}, 11, true},
        {"Label5", form->Label5, {L"Tahoma", L"Tahoma"}, 11, false},
        {"Button1", form->Button1, {L"Tahoma", L"Tahoma"}, 11, false},
        {"Label7", form->Label7, {L"Arial", L"Liberation Sans"}, 9, false},
        {"Label8", form->Label8, {L"Arial", L"Liberation Sans"}, 9, false},
        {"Label9", form->Label9, {L"Arial", L"Liberation Sans"}, 9, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HDC dc = GetDC(row.control);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(row.control, WM_GETFONT, 0, 0)));
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(row.control, dc);
        EXPECT_TRUE(std::wstring(face) == row.faces[0] || std::wstring(face) == row.faces[1])
            << toUtf8(win32::u16(face));
        EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, row.height);
        EXPECT_EQ(metrics.tmWeight >= FW_BOLD, row.bold);
        EXPECT_EQ(metrics.tmCharSet, RUSSIAN_CHARSET);
    }

    for (HWND hidden : {form->Label13, form->LabelerrorCount, form->Label11, form->Edit4})
        EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(GetWindowLongW(form->Edit4, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(SendMessageW(form->Edit4, EM_GETPASSWORDCHAR, 0, 0), L'*');
    PBRANGE range{};
    SendMessageW(form->ProgressBar1, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(SendMessageW(form->ProgressBar1, PBM_GETPOS, 0, 0), 0);
}

TEST_F(Win32WindowTest, TabGoesFromTheFooterToTheDeveloperPanelAndTheFirstButtonHasTheFocus)
{
    shown();
    const auto order = [this] {
        std::vector<HWND> out;
        HWND first = GetNextDlgTabItem(form->handle(), nullptr, FALSE);
        for (HWND at = first; at && (out.empty() || at != first); at = GetNextDlgTabItem(form->handle(), at, FALSE))
            out.push_back(at);
        return out;
    };
    const std::vector<HWND> ready{form->Button1,    form->Button4,    form->LMDMemo001, form->LMDMemo002,
                                  form->LMDMemo003, form->LMDMemo004, form->LMDMemo2,   form->Button3,
                                  form->Button2,    form->Button5};
    EXPECT_EQ(order(), ready);
    form->showPasswordField();
    std::vector<HWND> withPassword = ready;
    withPassword.insert(withPassword.begin() + 2, form->Edit4);
    EXPECT_EQ(order(), withPassword);
}

TEST_F(Win32WindowTest, EnterPressesOnlyTheFocusedButtonAndEscapeNothing)
{
    shown();
    SetFocus(form->Button4);
    for (HWND target : {form->Button4, form->Button1}) {
        PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0);
        form->loop().processMessages();
    }
    EXPECT_FALSE(form->installer().isClosing()) << "no button answers to Escape";
    // Enter on "Отменить" presses it, not "Выполнить".
    PostMessageW(form->Button4, WM_KEYDOWN, VK_RETURN, 0);
    form->loop().processMessages();
    EXPECT_TRUE(form->installer().isClosing());
    EXPECT_TRUE(connection.passwordsTried.empty()) << "\"Выполнить\" was not pressed";
}

TEST_F(Win32WindowTest, LabelsShowWhatTheInstallerSaysAndFitTheirNewTexts)
{
    shown();
    WindowWidgets& widgets = *form;
    widgets.setLabel9Text(u"ON");
    EXPECT_EQ(textOf(form->Label9), u"ON");
    EXPECT_EQ(rectInClient(form->Label9).right - rectInClient(form->Label9).left,
              extentOf(form->Label9, u"ON").cx + TForm1::kLabelSlack);

    widgets.setActionText(u"Oбновление установлено успешно.");
    EXPECT_EQ(textOf(form->Label3), u"Oбновление установлено успешно.");
    EXPECT_EQ(rectInClient(form->Label3).right - rectInClient(form->Label3).left,
              extentOf(form->Label3, u"Oбновление установлено успешно.").cx + TForm1::kLabelSlack);

    widgets.showErrorCount(12);
    EXPECT_TRUE(IsWindowVisible(form->Label13));
    EXPECT_TRUE(IsWindowVisible(form->LabelerrorCount));
    EXPECT_EQ(widgets.errorCountCaption(), u"12");

    widgets.setLineLabels(4016, 8);
    EXPECT_EQ(textOf(form->LN1lb), u"4016");
    EXPECT_EQ(textOf(form->LN2lb), u"8");

    widgets.setProgress(14, 100);
    EXPECT_EQ(SendMessageW(form->ProgressBar1, PBM_GETPOS, 0, 0), 14);
    EXPECT_EQ(SendMessageW(form->ProgressBar1, PBM_GETRANGE, FALSE, 0), 100);

    widgets.disableRunButtons();
    EXPECT_FALSE(IsWindowEnabled(form->Button1));
    EXPECT_FALSE(IsWindowEnabled(form->Button4));
    widgets.offerClose();
    EXPECT_FALSE(IsWindowEnabled(form->Button1));
    EXPECT_TRUE(IsWindowEnabled(form->Button4));
    EXPECT_EQ(textOf(form->Button4), u"Закрыть");
}

TEST_F(Win32WindowTest, TypedPasswordIsWhatTheUserTypedWhileTheFieldWasShown)
{
    shown();
    WindowWidgets& widgets = *form;
    EXPECT_EQ(widgets.typedPassword(), std::nullopt) << "hidden";
    widgets.showPasswordField();
    EXPECT_EQ(widgets.typedPassword(), std::nullopt) << "untouched: its preset is nobody's password";
    SendMessageW(form->Edit4, EM_SETSEL, 0, -1);
    for (wchar_t c : std::wstring(L"Пароль-1"))
        SendMessageW(form->Edit4, WM_CHAR, c, 0);
    const std::optional<SecretU16> typed = widgets.typedPassword();
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->str(), u"Пароль-1");
}

// The controls are made once, before the window first appears: when it is
// shown, or when the installer first tells it to show something (the end of
// the start-up questions empties Label3 while the window is still hidden).
TEST_F(Win32WindowTest, ControlsAreMadeOnceBeforeTheWindowFirstAppears)
{
    EXPECT_EQ(form->Button1, nullptr) << "not before the start-up questions";
    EXPECT_EQ(form->errorCountCaption(), u"0") << "the counter's start";
    form->setActionText(u"");
    ASSERT_NE(form->Button1, nullptr);
    EXPECT_FALSE(IsWindowVisible(form->handle()));
    const HWND made = form->Button1;
    shown();
    EXPECT_EQ(form->Button1, made) << "made once";
    EXPECT_EQ(textOf(form->Label3), u"");
}

TEST_F(Win32WindowTest, DeveloperPanelShowsTheBuffersOnceTheWindowAppears)
{
    ScriptEngine& engine = form->engine();
    ASSERT_GT(engine.LMDMemo001.count(), 4000) << "the payload is in the buffers";
    form->setActionText(u"");
    form->loop().processMessages();
    EXPECT_EQ(GetWindowTextLengthW(form->LMDMemo001), 0) << "not laid out while the window is hidden";
    shown();
    EXPECT_EQ(textOf(form->LMDMemo001), engine.LMDMemo001.text());
    EXPECT_EQ(textOf(form->LMDMemo002), engine.LMDMemo002.text());

    // A change shows once control is back in the message loop.
    engine.LMDMemo2.appendLine(u"PRINT 'x'");
    EXPECT_EQ(GetWindowTextLengthW(form->LMDMemo2), 0);
    form->loop().processMessages();
    EXPECT_EQ(textOf(form->LMDMemo2), u"PRINT 'x'");
}

TEST_F(Win32WindowTest, ClosingHidesTheWindowStopsTheRunTimerAndEndsTheLoop)
{
    shown();
    form->installer().view().setTimerEnabled(true);
    ASSERT_TRUE(form->installer().timerEnabled());
    SendMessageW(form->handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(form->installer().isClosing());
    EXPECT_FALSE(form->installer().timerEnabled());
    EXPECT_FALSE(IsWindowVisible(form->handle()));
    form->runEventLoop(); // ends at once: the close asked it to
    // Nothing starts the timer again, and no result is shown any more.
    form->installer().view().setTimerEnabled(true);
    EXPECT_FALSE(form->installer().timerEnabled());
}

} // namespace
} // namespace fondrest::testing
