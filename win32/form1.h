#pragma once

#include "installer.h"
#include "line_buffer_view.h"
#include "win32_event_loop.h"
#include "window_layout.h"
#include "window_widgets.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

// The installer's one window in plain Win32: a header, a body with the
// progress of the run and a footer with the two buttons, plus the developer
// panel with the engine's buffers, which lies beyond the right edge and is
// never seen.
//
// The window registers one class; its window procedure only dispatches to
// small handlers (OnCreate, OnCommand, OnTimer, OnClose, OnPaint...). The
// controls are children of the window, created once from the layout table
// before the window first appears (after the start-up questions);
// the panels, their bevels and the two pictures are painted by the window
// beneath them, so that the labels can be transparent over the side picture.
// It shows what the installer tells it to (WindowWidgets) and passes its
// events on to the installer, which holds every rule of the run.
class TForm1 : public fondrest::WindowWidgets {
public:
    // Registers the window class; once per process, before the first window.
    static void registerClass(HINSTANCE instance);

    // The program's window over the program's database objects; tests may put
    // stand-ins in their place. Created hidden.
    explicit TForm1(HINSTANCE instance, fondrest::InstallerConfig config = {},
                    fondrest::DatabaseParts database = {});
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The start of the program: asks the backup questions while the window is
    // still hidden; with Yes to both it centres and shows the window and
    // returns true. Any other answer leaves it hidden and returns false, and
    // the program ends.
    bool showAtStart();
    // The program's message loop, until the window has closed. An error that
    // escaped a handler of the window ends it and is raised here.
    void runEventLoop();

    HWND handle() const { return m_hwnd; }
    fondrest::win32::Win32EventLoop& loop() { return *m_loop; }
    fondrest::Installer& installer() { return *m_installer; }
    fondrest::ScriptEngine& engine() { return m_installer->engine(); }

    // fondrest::WindowWidgets
    void setProgress(int position, int maximum) override;
    void setActionText(const std::u16string& text) override;
    void setLabel6Colour(fondrest::Colour colour) override;
    void setLineLabels(int start, int end) override;
    void showErrorCount(int count) override;
    std::u16string errorCountCaption() const override;
    void setLabel9Text(const std::u16string& text) override;
    void showPasswordField() override;
    std::optional<fondrest::SecretU16> typedPassword() const override;
    void disableRunButtons() override;
    void offerClose() override;
    void closeWindow() override;
    bool askQuestion(const std::u16string& text) override;
    void showNotice(const std::u16string& text) override;
    void showErrorBox(const std::u16string& text) override;

    // Header.
    HWND Label4 = nullptr;
    HWND Label5 = nullptr;
    // Body.
    HWND Label6 = nullptr;
    HWND Label2 = nullptr;
    HWND Label3 = nullptr;
    HWND Label7 = nullptr;
    HWND Label8 = nullptr;
    HWND Label9 = nullptr;
    HWND LabelerrorCount = nullptr;
    HWND Label13 = nullptr;
    HWND ProgressBar1 = nullptr;
    // Footer.
    HWND Label11 = nullptr;
    HWND Button1 = nullptr;
    HWND Button4 = nullptr;
    HWND Edit4 = nullptr;
    // Developer panel.
    HWND LMDMemo001 = nullptr;
    HWND LMDMemo002 = nullptr;
    HWND LMDMemo003 = nullptr;
    HWND LMDMemo004 = nullptr;
    HWND LMDMemo2 = nullptr;
    HWND Button3 = nullptr;
    HWND Button2 = nullptr;
    HWND Button5 = nullptr;
    HWND LN1lb = nullptr;
    HWND LN2lb = nullptr;

    // Timer1 is a timer of this window with this identifier.
    static constexpr UINT_PTR kTimer1 = 1;
    // How much wider than its text a label is: the glyph that ends a text
    // may reach past its advance, and would be clipped.
    static constexpr int kLabelSlack = 3;

private:
    static LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    BOOL OnCreate(HWND hwnd, LPCREATESTRUCTW create);
    void OnCommand(HWND hwnd, int id, HWND control, UINT notification);
    void OnTimer(HWND hwnd, UINT id);
    void OnClose(HWND hwnd);
    void OnDestroy(HWND hwnd);
    void OnPaint(HWND hwnd);
    BOOL OnEraseBkgnd(HWND hwnd, HDC dc);
    HBRUSH OnCtlColorStatic(HWND hwnd, HDC dc, HWND control, int type);
    void OnActivate(HWND hwnd, UINT state, HWND other, BOOL minimized);
    void OnShowWindow(HWND hwnd, BOOL shown, UINT status);
    LRESULT OnGetDefId();
    void OnRefreshMemos();

    void createFonts();
    void createControls();
    void createHeader();
    void createBody();
    void createFooter();
    void createDeveloperPanel();
    void connectBufferViews();
    void loadPictures();
    void centreOnScreen();
    void requestMemoRefresh();
    HWND ownerOfBoxes() const;

    HWND makeLabel(const fondrest::layout::Control& control, HFONT font);
    HWND makeControl(const wchar_t* windowClass, const fondrest::layout::Control& control, DWORD style,
                     DWORD exStyle = 0);
    void setLabelText(HWND label, const std::u16string& text);
    void repaintBeneath(HWND control, const RECT& before);

    HINSTANCE m_instance;
    HWND m_hwnd = nullptr;
    HFONT m_windowFont = nullptr;
    HFONT m_boldFont = nullptr;
    HFONT m_warningFont = nullptr;
    HBRUSH m_white = nullptr;
    HDC m_measure = nullptr; // measures the labels' texts
    HBITMAP m_header = nullptr;
    HBITMAP m_side = nullptr;
    COLORREF m_label6Colour = 0;
    HWND m_focus = nullptr; // the control that had the focus when the window was last active
    bool m_memoRefreshPosted = false;
    // An error that escaped a handler, kept until control is out of Windows'
    // own frames.
    std::exception_ptr m_escapedError;
    // Declared before the installer, which uses it until it has gone.
    std::unique_ptr<fondrest::win32::Win32EventLoop> m_loop;
    std::unique_ptr<fondrest::Installer> m_installer;
    // Declared after the installer: they detach from the engine's buffers
    // before it goes.
    std::vector<std::unique_ptr<fondrest::win32::LineBufferView>> m_bufferViews;
};

// The program's one window, set by the program while it exists.
extern TForm1* Form1;
