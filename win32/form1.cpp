#include "form1.h"

#include "control_ids.h"
#include "message_boxes.h"
#include "resources/resource_ids.h"
#include "wide.h"
#include "window_layout.h"

#include <commctrl.h>
#include <windowsx.h>

#include <stdexcept>
#include <string>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

namespace layout = fondrest::layout;
using fondrest::win32::idOf;
using fondrest::win32::wide;

constexpr wchar_t kClassName[] = L"TForm1";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
// The developer panel's views are refreshed once control is back in the
// message loop.
constexpr UINT kRefreshMemos = WM_APP + 1;
constexpr COLORREF kRed = RGB(255, 0, 0);

const layout::Control* const kPanels[] = {&layout::Panel4, &layout::Panel3, &layout::Panel2, &layout::Panel1};

// Where a control's parent stands in the window: the panels are painted by
// the window, their controls are the window's children.
POINT originOf(const layout::Control& control)
{
    for (const layout::Control* panel : kPanels) {
        if (panel->name == control.parent)
            return {panel->box.x, panel->box.y};
    }
    return {0, 0};
}

RECT rectOf(const layout::Control& control)
{
    const POINT origin = originOf(control);
    const int left = origin.x + control.box.x;
    const int top = origin.y + control.box.y;
    return {left, top, left + control.box.width, top + control.box.height};
}

// The window's fonts at 96 dots per inch: a point is 96/72 pixels, and the
// height is the character height, as the layout's "8 point, 11 pixels".
HFONT makeFont(const wchar_t* face, int points, int weight)
{
    HFONT font = CreateFontW(-MulDiv(points, 96, 72), 0, 0, 0, weight, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
    if (!font)
        throw std::runtime_error("cannot create the window's fonts");
    return font;
}

std::u16string textOf(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return fondrest::win32::u16(text);
}

void paintPanel(HDC dc, const layout::Control& panel, HBRUSH background, UINT edge)
{
    RECT r = rectOf(panel);
    FillRect(dc, &r, background);
    DrawEdge(dc, &r, edge, BF_RECT);
}

// A picture at its place in its panel, stretched to its box, and cut at the
// panel's edges.
void paintPicture(HDC dc, HBITMAP picture, const layout::Control& control, const layout::Control& panel)
{
    if (!picture)
        return;
    BITMAP info{};
    GetObjectW(picture, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    const int saved = SaveDC(dc);
    const RECT clip = rectOf(panel);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    const RECT r = rectOf(control);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, info.bmWidth, info.bmHeight,
               SRCCOPY);
    RestoreDC(dc, saved);
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace

// Class and window ----------------------------------------------------------

void TForm1::registerClass(HINSTANCE instance)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProcedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_UPGRADE));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_UPGRADE), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register the window class");
}

TForm1::TForm1(HINSTANCE instance, fondrest::InstallerConfig config, fondrest::DatabaseParts database)
    : m_instance(instance)
{
    // A fixed dialog frame around the client area of the layout; the title
    // bar has the system menu and the close box only.
    RECT frame{0, 0, layout::kClientWidth, layout::kClientHeight};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    CreateWindowExW(0, kClassName, wide(layout::kCaption).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (m_escapedError)
        std::rethrow_exception(std::exchange(m_escapedError, nullptr));
    if (!m_hwnd)
        throw std::runtime_error("cannot create the installer's window");

    m_loop = std::make_unique<fondrest::win32::Win32EventLoop>(m_hwnd, kTimer1);
    m_installer = std::make_unique<fondrest::Installer>(*this, *m_loop, std::move(config), database);
}

TForm1::~TForm1()
{
    // A call still in the driver's hands uses the connection and the queries,
    // which go with the installer: it returns first.
    m_bufferViews.clear();
    m_installer.reset();
    if (m_hwnd)
        DestroyWindow(m_hwnd);
    if (m_measure)
        DeleteDC(m_measure);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(m_windowFont), static_cast<HGDIOBJ>(m_boldFont),
                           static_cast<HGDIOBJ>(m_warningFont), static_cast<HGDIOBJ>(m_white),
                           static_cast<HGDIOBJ>(m_header), static_cast<HGDIOBJ>(m_side)}) {
        if (object)
            DeleteObject(object);
    }
    if (Form1 == this)
        Form1 = nullptr;
}

LRESULT CALLBACK TForm1::windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<LPCREATESTRUCTW>(lParam)->lpCreateParams);
        form->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // No error may cross Windows' own frames on its way out: it is kept and
    // raised again once control is back in the program (runEventLoop).
    try {
        return form->handleMessage(hwnd, message, wParam, lParam);
    } catch (...) {
        form->m_escapedError = std::current_exception();
        if (message == WM_CREATE)
            return -1;
        if (form->m_loop)
            form->m_loop->quit();
        return 0;
    }
}

LRESULT TForm1::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(hwnd, WM_CREATE, OnCreate);
        HANDLE_MSG(hwnd, WM_COMMAND, OnCommand);
        HANDLE_MSG(hwnd, WM_TIMER, OnTimer);
        HANDLE_MSG(hwnd, WM_CLOSE, OnClose);
        HANDLE_MSG(hwnd, WM_DESTROY, OnDestroy);
        HANDLE_MSG(hwnd, WM_PAINT, OnPaint);
        HANDLE_MSG(hwnd, WM_ERASEBKGND, OnEraseBkgnd);
        HANDLE_MSG(hwnd, WM_CTLCOLORSTATIC, OnCtlColorStatic);
        HANDLE_MSG(hwnd, WM_ACTIVATE, OnActivate);
        HANDLE_MSG(hwnd, WM_SHOWWINDOW, OnShowWindow);
    case DM_GETDEFID:
        return OnGetDefId();
    case kRefreshMemos:
        OnRefreshMemos();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void TForm1::runEventLoop()
{
    m_loop->run();
    if (m_escapedError)
        std::rethrow_exception(std::exchange(m_escapedError, nullptr));
}

// Building the window -------------------------------------------------------

BOOL TForm1::OnCreate(HWND, LPCREATESTRUCTW)
{
    createFonts();
    return TRUE;
}

void TForm1::createControls()
{
    // Made once, when the window first appears or is first told to show
    // something (the start-up questions' end empties Label3): nobody sees
    // the controls before, and the questions come without waiting for them.
    if (Button1)
        return;
    // Creation order is the order of the Tab key: the footer first, then the
    // body, the header and the developer panel.
    createFooter();
    createBody();
    createHeader();
    createDeveloperPanel();
    connectBufferViews();
}

void TForm1::createFonts()
{
    m_windowFont = makeFont(L"Tahoma", 8, FW_NORMAL);
    m_boldFont = makeFont(L"Tahoma", 8, FW_BOLD);
    m_warningFont = makeFont(L"Arial", 7, FW_NORMAL);
    m_white = CreateSolidBrush(RGB(255, 255, 255));
    m_measure = CreateCompatibleDC(nullptr);
}

HWND TForm1::makeControl(const wchar_t* windowClass, const layout::Control& control, DWORD style, DWORD exStyle)
{
    const RECT r = rectOf(control);
    HWND hwnd = CreateWindowExW(exStyle, windowClass, wide(control.text).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, m_hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(idOf(control))), m_instance, nullptr);
    if (!hwnd)
        throw std::runtime_error("cannot create the control " + std::string(control.name));
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_windowFont), FALSE);
    return hwnd;
}

// A label that sizes itself to its text, with a few pixels of slack.
HWND TForm1::makeLabel(const layout::Control& control, HFONT font)
{
    HWND label = makeControl(WC_STATICW, control, SS_LEFT | SS_NOPREFIX);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    setLabelText(label, std::u16string(control.text));
    return label;
}

void TForm1::setLabelText(HWND label, const std::u16string& text)
{
    RECT before;
    GetWindowRect(label, &before);
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&before), 2);

    const std::wstring shown = wide(text);
    SetWindowTextW(label, shown.c_str());
    HGDIOBJ old = SelectObject(m_measure, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(m_measure, shown.c_str(), static_cast<int>(shown.size()), &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(m_measure, &metrics);
    SelectObject(m_measure, old);
    SetWindowPos(label, nullptr, 0, 0, extent.cx + kLabelSlack, metrics.tmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // What lies beneath the old text and the new one is painted again.
    repaintBeneath(label, before);
}

void TForm1::repaintBeneath(HWND control, const RECT& before)
{
    // A transparent control is drawn over whatever lies beneath it: the
    // window paints that first, then the controls there. A hidden window
    // paints everything when it appears.
    if (!IsWindowVisible(m_hwnd))
        return;
    RECT now;
    GetWindowRect(control, &now);
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&now), 2);
    RECT both;
    UnionRect(&both, &before, &now);
    RedrawWindow(m_hwnd, &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TForm1::createHeader()
{
    Label4 = makeLabel(layout::Label4, m_boldFont);
    Label5 = makeLabel(layout::Label5, m_windowFont);
    // Image1 is painted by the window (OnPaint).
}

void TForm1::createBody()
{
    // Image2 is painted by the window beneath every control of the body.
    // The error counter comes before "Ошибки:", so that it stays on top
    // should the caption reach it.
    LabelerrorCount = makeLabel(layout::LabelerrorCount, m_windowFont);
    ShowWindow(LabelerrorCount, SW_HIDE);
    Label13 = makeLabel(layout::Label13, m_windowFont);
    ShowWindow(Label13, SW_HIDE);

    Label6 = makeLabel(layout::Label6, m_windowFont);
    Label2 = makeLabel(layout::Label2, m_windowFont);
    Label3 = makeLabel(layout::Label3, m_windowFont);
    Label7 = makeLabel(layout::Label7, m_warningFont);
    Label8 = makeLabel(layout::Label8, m_warningFont);
    Label9 = makeLabel(layout::Label9, m_warningFont);

    ProgressBar1 = makeControl(PROGRESS_CLASSW, layout::ProgressBar1, 0);
    SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
    SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
}

void TForm1::createFooter()
{
    Button1 = makeControl(WC_BUTTONW, layout::Button1, BS_PUSHBUTTON | WS_TABSTOP);
    Button4 = makeControl(WC_BUTTONW, layout::Button4, BS_PUSHBUTTON | WS_TABSTOP);

    Edit4 = makeControl(WC_EDITW, layout::Edit4, ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
    SendMessageW(Edit4, EM_SETPASSWORDCHAR, L'*', 0);
    SendMessageW(Edit4, EM_SETMODIFY, FALSE, 0);
    ShowWindow(Edit4, SW_HIDE);

    // After the field, so that the field stays on top should the caption's
    // slack reach it.
    Label11 = makeLabel(layout::Label11, m_windowFont);
    ShowWindow(Label11, SW_HIDE);
}

void TForm1::createDeveloperPanel()
{
    // Beyond the right edge of the client area, and the window does not
    // scroll: nobody sees it, but it stays enabled.
    const auto memo = [this](const layout::Control& control) {
        HWND hwnd = makeControl(WC_EDITW, control,
                                ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL
                                    | WS_TABSTOP,
                                WS_EX_CLIENTEDGE);
        SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0); // as much text as the system allows
        return hwnd;
    };
    LMDMemo001 = memo(layout::LMDMemo001);
    LMDMemo002 = memo(layout::LMDMemo002);
    LMDMemo003 = memo(layout::LMDMemo003);
    LMDMemo004 = memo(layout::LMDMemo004);
    LMDMemo2 = memo(layout::LMDMemo2);

    Button3 = makeControl(WC_BUTTONW, layout::Button3, BS_PUSHBUTTON | WS_TABSTOP);
    Button2 = makeControl(WC_BUTTONW, layout::Button2, BS_PUSHBUTTON | WS_TABSTOP);
    Button5 = makeControl(WC_BUTTONW, layout::Button5, BS_PUSHBUTTON | WS_TABSTOP);
    LN1lb = makeLabel(layout::LN1lb, m_windowFont);
    LN2lb = makeLabel(layout::LN2lb, m_windowFont);

    // The panel's caption, centred along its top.
    const RECT panel = rectOf(layout::Panel1);
    HWND caption = CreateWindowExW(0, WC_STATICW, wide(layout::Panel1.text).c_str(),
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_CENTER | SS_NOPREFIX, panel.left,
                                   panel.top + 4, panel.right - panel.left, 16, m_hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(idOf(layout::Panel1))), m_instance,
                                   nullptr);
    SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(m_windowFont), FALSE);
}

void TForm1::connectBufferViews()
{
    fondrest::ScriptEngine& engine = m_installer->engine();
    const std::pair<fondrest::LineBuffer*, HWND> views[] = {
        {&engine.LMDMemo001, LMDMemo001}, {&engine.LMDMemo002, LMDMemo002}, {&engine.LMDMemo003, LMDMemo003},
        {&engine.LMDMemo004, LMDMemo004}, {&engine.LMDMemo2, LMDMemo2},
    };
    for (const auto& [buffer, memo] : views) {
        m_bufferViews.push_back(
            std::make_unique<fondrest::win32::LineBufferView>(*buffer, memo, [this] { requestMemoRefresh(); }));
    }
}

void TForm1::loadPictures()
{
    if (!m_header) {
        m_header = static_cast<HBITMAP>(
            LoadImageW(m_instance, MAKEINTRESOURCEW(IDB_HEADER), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    }
    if (!m_side) {
        m_side = static_cast<HBITMAP>(
            LoadImageW(m_instance, MAKEINTRESOURCEW(IDB_SIDE), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    }
}

void TForm1::centreOnScreen()
{
    RECT r;
    GetWindowRect(m_hwnd, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    SetWindowPos(m_hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TForm1::showAtStart()
{
    if (!m_installer->FormShow())
        return false;
    // The pictures are loaded when the window first appears, not before the
    // start-up questions, which do not need them.
    loadPictures();
    centreOnScreen();
    ShowWindow(m_hwnd, SW_SHOW);
    UpdateWindow(m_hwnd);
    SetForegroundWindow(m_hwnd);
    SetFocus(Button1);
    return true;
}

// Events --------------------------------------------------------------------

void TForm1::OnCommand(HWND, int id, HWND, UINT notification)
{
    if (notification != BN_CLICKED || !m_installer)
        return;
    switch (id) {
    case idOf(layout::Button1):
        m_installer->Button1Click();
        break;
    case idOf(layout::Button4):
        m_installer->Button4Click();
        break;
    case idOf(layout::Button3):
        m_installer->Button3Click();
        break;
    case idOf(layout::Button2):
        m_installer->Button2Click();
        break;
    case idOf(layout::Button5):
        m_installer->Button5Click();
        break;
    default:
        break; // IDOK and IDCANCEL from Enter and Escape: nothing
    }
}

void TForm1::OnTimer(HWND, UINT id)
{
    if (id == kTimer1 && m_installer)
        m_installer->timerEvent();
}

void TForm1::OnClose(HWND hwnd)
{
    // Closing is never refused: the window leaves the screen at once, and the
    // program ends once control is back in its message loop.
    if (m_installer)
        m_installer->windowClosed();
    ShowWindow(hwnd, SW_HIDE);
    if (m_loop)
        m_loop->quit();
}

void TForm1::OnDestroy(HWND)
{
    // Destroyed by anything but the program's end: that is a close too.
    if (m_installer) {
        m_installer->windowClosed();
        m_loop->quit();
    }
}

BOOL TForm1::OnEraseBkgnd(HWND, HDC)
{
    return TRUE; // OnPaint covers the whole client area
}

void TForm1::OnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &client, face);
    // Header and body: white with a lowered outer bevel; footer: a lowered
    // outer and a raised inner bevel. The pictures lie over their panel's
    // bevel, as controls of the panel would.
    paintPanel(dc, layout::Panel4, m_white, BDR_SUNKENOUTER);
    paintPicture(dc, m_header, layout::Image1, layout::Panel4);
    paintPanel(dc, layout::Panel3, m_white, BDR_SUNKENOUTER);
    paintPicture(dc, m_side, layout::Image2, layout::Panel3);
    paintPanel(dc, layout::Panel2, face, BDR_SUNKENOUTER | BDR_RAISEDINNER);
    paintPanel(dc, layout::Panel1, face, BDR_SUNKENOUTER);
    EndPaint(hwnd, &ps);
}

HBRUSH TForm1::OnCtlColorStatic(HWND, HDC dc, HWND control, int)
{
    for (const auto& view : m_bufferViews) {
        if (view->memo() == control) {
            SetBkColor(dc, view->colour());
            return view->brush();
        }
    }
    // Every label is transparent: the window paints the panels and the
    // pictures beneath them, so the texts lie on the side picture where they
    // reach it. The warning lines are red, Label6 as the run tells it.
    COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
    if (control == Label7 || control == Label8 || control == Label9)
        colour = kRed;
    else if (control == Label6)
        colour = m_label6Colour;
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void TForm1::OnActivate(HWND hwnd, UINT state, HWND, BOOL minimized)
{
    // The control that had the focus gets it back when the window is active
    // again (after a box, say); the first time, the first that can take it.
    if (state == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus))
            m_focus = focus;
        return;
    }
    if (minimized)
        return;
    HWND focus = m_focus && IsWindowVisible(m_focus) && IsWindowEnabled(m_focus)
        ? m_focus
        : GetNextDlgTabItem(hwnd, nullptr, FALSE);
    SetFocus(focus ? focus : hwnd);
}

void TForm1::OnShowWindow(HWND, BOOL shown, UINT)
{
    if (!shown)
        return;
    createControls();
    requestMemoRefresh();
}

LRESULT TForm1::OnGetDefId()
{
    // Enter presses the button that has the focus, and only that one: the
    // window has no default button of its own.
    HWND focus = GetFocus();
    for (HWND button : {Button1, Button4, Button3, Button2, Button5}) {
        if (focus && focus == button)
            return MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID);
    }
    return 0;
}

void TForm1::requestMemoRefresh()
{
    if (!m_memoRefreshPosted)
        m_memoRefreshPosted = PostMessageW(m_hwnd, kRefreshMemos, 0, 0);
}

void TForm1::OnRefreshMemos()
{
    m_memoRefreshPosted = false;
    // Nobody can see or reach the views before the window is shown.
    if (!IsWindowVisible(m_hwnd))
        return;
    for (const auto& view : m_bufferViews)
        view->refresh();
}

HWND TForm1::ownerOfBoxes() const
{
    return IsWindowVisible(m_hwnd) ? m_hwnd : nullptr;
}

// WindowWidgets -------------------------------------------------------------

void TForm1::setProgress(int position, int maximum)
{
    createControls();
    SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, maximum);
    SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TForm1::setActionText(const std::u16string& text)
{
    createControls();
    setLabelText(Label3, text);
}

void TForm1::setLabel6Colour(fondrest::Colour colour)
{
    createControls();
    m_label6Colour = static_cast<COLORREF>(colour);
    RECT r;
    GetWindowRect(Label6, &r);
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&r), 2);
    repaintBeneath(Label6, r);
}

void TForm1::setLineLabels(int start, int end)
{
    createControls();
    setLabelText(LN1lb, fondrest::win32::u16(std::to_wstring(start)));
    setLabelText(LN2lb, fondrest::win32::u16(std::to_wstring(end)));
}

void TForm1::showErrorCount(int count)
{
    createControls();
    setLabelText(LabelerrorCount, fondrest::win32::u16(std::to_wstring(count)));
    ShowWindow(Label13, SW_SHOW);
    ShowWindow(LabelerrorCount, SW_SHOW);
}

std::u16string TForm1::errorCountCaption() const
{
    // Before the controls are made, the counter would show its start.
    return LabelerrorCount ? textOf(LabelerrorCount) : std::u16string(layout::LabelerrorCount.text);
}

void TForm1::setLabel9Text(const std::u16string& text)
{
    createControls();
    setLabelText(Label9, text);
}

void TForm1::showPasswordField()
{
    createControls();
    ShowWindow(Label11, SW_SHOW);
    ShowWindow(Edit4, SW_SHOW);
}

std::optional<fondrest::SecretU16> TForm1::typedPassword() const
{
    if (!Edit4 || !IsWindowVisible(Edit4) || !SendMessageW(Edit4, EM_GETMODIFY, 0, 0))
        return std::nullopt;
    const int length = GetWindowTextLengthW(Edit4);
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(Edit4, reinterpret_cast<wchar_t*>(text.data()), length + 1)));
    return fondrest::SecretU16(std::move(text));
}

void TForm1::disableRunButtons()
{
    createControls();
    EnableWindow(Button1, FALSE);
    EnableWindow(Button4, FALSE);
}

void TForm1::offerClose()
{
    createControls();
    SetWindowTextW(Button4, wide(layout::kCloseText).c_str());
    EnableWindow(Button4, TRUE);
}

void TForm1::closeWindow()
{
    SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
}

bool TForm1::askQuestion(const std::u16string& text)
{
    return fondrest::win32::askQuestion(ownerOfBoxes(), text);
}

void TForm1::showNotice(const std::u16string& text)
{
    fondrest::win32::showNotice(ownerOfBoxes(), text);
}

void TForm1::showErrorBox(const std::u16string& text)
{
    fondrest::win32::showErrorBox(ownerOfBoxes(), text);
}
