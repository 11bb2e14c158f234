#include "ui-win32/win32_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

#include "app/form.h"
#include "platform/error.h"
#include "platform/number_text.h"
#include "support/path_text.h"

namespace win32ui {

namespace {

constexpr wchar_t kWindowClass[] = L"DodeZededo2018.Ventana";
constexpr wchar_t kPanelClass[] = L"DodeZededo2018.Panel";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Control ids start past IDOK and IDCANCEL, which the dialog keys send.
constexpr int kFirstId = 100;
// The list draws a line's text a little in from the edges of its item.
constexpr int kListTextMargins = 4;

const wchar_t* Wide(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

std::wstring WideString(std::u16string_view text) { return std::wstring(Wide(text), text.size()); }

std::u16string WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

// Containers pass their children's notices on to the window, as a form's
// panels and group boxes do.
bool PassedOn(UINT message) {
    return message == WM_COMMAND || message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN ||
           message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
}

LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    if (PassedOn(message)) return ::SendMessageW(::GetParent(panel), message, wParam, lParam);
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(panel, &paint);
        RECT area;
        ::GetClientRect(panel, &area);
        ::DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
        ::EndPaint(panel, &paint);
        return 0;
    }
    return ::DefWindowProcW(panel, message, wParam, lParam);
}

// A group box is the system's button, which keeps its children's notices to
// itself; this one passes them on.
LRESULT CALLBACK GroupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (PassedOn(message)) return ::SendMessageW(::GetParent(box), message, wParam, lParam);
    auto system = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(box, GWLP_USERDATA));
    return ::CallWindowProcW(system, box, message, wParam, lParam);
}

// On the button face, as the form is; a second window finds its class made.
void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    ::RegisterClassExW(&windowClass);
}

// 8 points at 96 dots per inch; the system's dialog font where the form's is
// missing.
HFONT FormFont() {
    const wchar_t* face = FontExists(L"MS Sans Serif") ? L"MS Sans Serif" : L"MS Shell Dlg";
    return ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

struct Kind {
    const wchar_t* className;
    DWORD style;
    DWORD extendedStyle;
};

Kind KindOf(app::ControlKind kind) {
    switch (kind) {
    case app::ControlKind::kPanel:
        return {kPanelClass, WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
    case app::ControlKind::kListBox:
        return {L"LISTBOX", WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                WS_EX_CLIENTEDGE};
    case app::ControlKind::kGroupBox:
        return {L"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
    case app::ControlKind::kLabel:
        return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case app::ControlKind::kEdit:
        return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case app::ControlKind::kButton:
        return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
    }
    return {L"STATIC", 0, 0};
}

// Where child stands inside its parent's client area.
app::Rect PlaceOf(HWND child) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool ShownItself(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

Win32Window::Win32Window(app::Aplicacion& application, app::OpenDialog::Runner runDialog, TaskbarMaker taskbar)
    : application_(application),
      runDialog_(runDialog ? std::move(runDialog)
                           : [this](const app::OpenDialog& settings) { return RunOpenFileDialog(window_, settings); }),
      makeTaskbar_(taskbar ? std::move(taskbar) : SystemTaskbarButton),
      handlers_(application, *this) {
    // The controls as the system draws them now, where the program's manifest
    // asks for that version of them.
    INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&common);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    RegisterWindowClass(instance, kWindowClass, WindowProc);
    RegisterWindowClass(instance, kPanelClass, PanelProc);

    RECT outer{0, 0, app::kFormRect.width, app::kFormRect.height};
    ::AdjustWindowRectEx(&outer, kWindowStyle, FALSE, 0);
    window_ = ::CreateWindowExW(0, kWindowClass, WideString(app::kFormCaption).c_str(), kWindowStyle,
                                app::kFormRect.left, app::kFormRect.top, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, instance, this);
    if (!window_) throw platform::IoError(::GetLastError());
    font_ = FormFont();
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    measure_ = ::CreateCompatibleDC(nullptr);
    if (measure_) ::SelectObject(measure_, font_);
    CreateControls();
    Layout();
    handlers_.Create();
}

Win32Window::~Win32Window() {
    if (window_) ::DestroyWindow(window_);
    if (measure_) ::DeleteDC(measure_);
    if (font_) ::DeleteObject(font_);
}

void Win32Window::CreateControls() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    controls_[""] = window_;
    int id = kFirstId;
    for (const app::Control& control : app::kFormControls) {
        const Kind kind = KindOf(control.kind);
        const app::Rect& r = control.rect;
        HWND made = ::CreateWindowExW(kind.extendedStyle, kind.className, WideString(control.text).c_str(),
                                      WS_CHILD | kind.style | (control.visible ? WS_VISIBLE : 0), r.left, r.top,
                                      r.width, r.height, controls_.at(control.parent),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
        if (!made) throw platform::IoError(::GetLastError());
        ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        if (control.kind == app::ControlKind::kGroupBox) {
            ::SetWindowLongPtrW(made, GWLP_USERDATA, ::GetWindowLongPtrW(made, GWLP_WNDPROC));
            ::SetWindowLongPtrW(made, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupBoxProc));
        }
        if (control.kind == app::ControlKind::kLabel) {
            // As wide as its text where the font is wider than the one it
            // was laid out for, so no caption is cut.
            HDC dc = ::GetDC(made);
            HGDIOBJ old = ::SelectObject(dc, font_);
            SIZE text{};
            std::wstring caption = WideString(control.text);
            ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
            ::SelectObject(dc, old);
            ::ReleaseDC(made, dc);
            ::SetWindowPos(made, nullptr, 0, 0, std::max<int>(r.width, text.cx), r.height,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (control.kind == app::ControlKind::kListBox) {
            list_ = made;
            ::SendMessageW(made, LB_SETITEMHEIGHT, 0, app::kListItemHeight);
        }
        controls_[control.name] = made;
    }
}

void Win32Window::Layout() {
    // The window is sized while it is made, before its controls are.
    if (controls_.empty()) return;
    std::vector<std::string_view> containers{""};
    for (const app::Control& control : app::kFormControls) {
        if (control.kind == app::ControlKind::kPanel || control.kind == app::ControlKind::kGroupBox) {
            containers.push_back(control.name);
        }
    }
    for (std::string_view container : containers) {
        HWND parent = controls_.at(container);
        app::Margins margins;
        std::vector<app::DockItem> items;
        std::vector<HWND> children;
        for (const app::Control& control : app::kFormControls) {
            if (control.name == container) margins = app::DockMargins(control.kind);
            if (control.parent != container || control.align == app::Align::kNone) continue;
            HWND child = controls_.at(control.name);
            items.push_back({control.align, PlaceOf(child), !ShownItself(child)});
            children.push_back(child);
        }
        RECT area;
        ::GetClientRect(parent, &area);
        std::vector<app::Rect> places = app::Dock(area.right, area.bottom, margins, items);
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (items[i].hidden || places[i] == items[i].rect) continue;
            const app::Rect& p = places[i];
            ::SetWindowPos(children[i], nullptr, p.left, p.top, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || self->window_ != window) return ::DefWindowProcW(window, message, wParam, lParam);
    // Nothing unwinds through the system's frames.
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        self->application_.ShowException(error);
        return 0;
    }
}

LRESULT Win32Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Sent again when the shell starts anew, whose button is a new one.
    static const UINT taskbarButtonCreated = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
    if (message == taskbarButtonCreated && taskbarButtonCreated != 0) {
        taskbar_.reset();
        try {
            taskbar_ = makeTaskbar_(window_);
        } catch (...) {
            // The window goes on without the button's progress.
        }
        return 0;
    }
    switch (message) {
    case WM_COMMAND:
        // A control's id is its place in the form, past kFirstId.
        if (HIWORD(wParam) == BN_CLICKED && lParam) {
            const std::size_t index = LOWORD(wParam) - static_cast<std::size_t>(kFirstId);
            if (LOWORD(wParam) >= kFirstId && index < std::size(app::kFormControls)) {
                if (std::optional<app::Button> button = app::ButtonNamed(app::kFormControls[index].name)) {
                    handlers_.Click(*button);
                }
            }
        }
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_SETCURSOR:
        if (waiting_ > 0) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        // Closing ends the program, with no question and nothing saved.
        ::ShowWindow(window_, SW_HIDE);
        ::PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY: {
        HWND gone = std::exchange(window_, nullptr);
        return ::DefWindowProcW(gone, message, wParam, lParam);
    }
    default:
        break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

void Win32Window::Show(int how) {
    ::ShowWindow(window_, how);
    ::UpdateWindow(window_);
}

int Win32Window::Run() {
    MSG message;
    BOOL got;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) return 1;
        Dispatch(message);
    }
    return static_cast<int>(message.wParam);
}

void Win32Window::Dispatch(MSG& message) {
    // Enter on a button presses it, as the focused button of a dialog is its
    // default one; the form has no other default.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        HWND focus = ::GetFocus();
        wchar_t className[16] = L"";
        ::GetClassNameW(focus, className, 16);
        if (focus && ::IsChild(window_, focus) && ::lstrcmpiW(className, L"Button") == 0 &&
            (::GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON) {
            ::SendMessageW(focus, BM_CLICK, 0, 0);
            return;
        }
    }
    // Ctrl+A selects a folder box's whole text, which the classic edit control
    // does not do. Taken before it becomes a character, so that none is typed
    // and no beep sounds; with Alt it may be a character of the layout.
    if (message.message == WM_KEYDOWN && message.wParam == 'A' && ::GetKeyState(VK_CONTROL) < 0 &&
        ::GetKeyState(VK_MENU) >= 0 && IsFolderBox(message.hwnd)) {
        ::SendMessageW(message.hwnd, EM_SETSEL, 0, -1);
        return;
    }
    if (window_ && ::IsDialogMessageW(window_, &message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

HWND Win32Window::Control(std::string_view name) const {
    auto found = controls_.find(name);
    return found == controls_.end() || name.empty() ? nullptr : found->second;
}

HWND Win32Window::EditOf(app::Edit edit) const { return Control(edit == app::Edit::kEdDir ? "EdDir" : "EdDirpdf"); }

bool Win32Window::IsFolderBox(HWND window) const {
    return window && (window == EditOf(app::Edit::kEdDir) || window == EditOf(app::Edit::kEdDirpdf));
}

int Win32Window::TextWidth(const std::u16string& text) const {
    SIZE size{};
    if (!measure_ || !::GetTextExtentPoint32W(measure_, Wide(text), static_cast<int>(text.size()), &size)) return 0;
    return size.cx;
}

std::u16string Win32Window::Text(app::Edit edit) const { return WindowText(EditOf(edit)); }

void Win32Window::SetText(app::Edit edit, const std::u16string& text) {
    ::SetWindowTextW(EditOf(edit), WideString(text).c_str());
}

std::optional<std::u16string> Win32Window::RunOpenDialog(const app::OpenDialog& settings) {
    return runDialog_(settings);
}

void Win32Window::BeginWait() {
    if (waiting_++ == 0) {
        // The list is painted only when the handlers say, so a line costs
        // the same however long the list is.
        ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    }
}

void Win32Window::EndWait() {
    if (--waiting_ == 0) {
        ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(list_, nullptr, TRUE);
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
}

void Win32Window::LineAdded(bool oldestDropped) {
    if (oldestDropped) {
        ::SendMessageW(list_, LB_DELETESTRING, 0, 0);
        lineWidths_.DropOldest();
    }
    const std::u16string& line = handlers_.Log().Lines().back();
    ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideString(line).c_str()));
    // The list scrolls sideways as far as its widest line reaches, so an
    // invoice's name at the end of a long line can be read.
    lineWidths_.Add(TextWidth(line));
    const int extent = lineWidths_.Widest() + kListTextMargins;
    if (extent != extent_) {
        ::SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
        extent_ = extent;
    }
}

void Win32Window::ShowLines(bool paint) {
    LRESULT count = ::SendMessageW(list_, LB_GETCOUNT, 0, 0);
    ::SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
    if (paint && ::IsWindowVisible(list_)) {
        ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
        ::RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        if (waiting_ > 0) ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    }
}

void Win32Window::ShowProgress(const app::BatchProgress& progress) {
    if (taskbar_) taskbar_->Show(progress);
}

bool FontExists(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, screen);
    return found;
}

std::optional<std::u16string> RunOpenFileDialog(HWND owner, const app::OpenDialog& settings) {
    // "XML|*.xml|PDF|*.pdf" as the system's pairs, each part ended by a nul
    // and the whole by another.
    std::wstring filter = WideString(settings.Filter);
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.append(2, L'\0');
    std::wstring initialDir = WideString(settings.InitialDir);
    std::wstring file = WideString(support::FileNameOfPath(settings.FileName));
    file.resize(32768, L'\0');

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(std::max(settings.FilterIndex, 0));
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    // Neither the file nor its folder need exist; the program's current
    // folder stays where it was.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (::GetOpenFileNameW(&dialog)) {
        file.resize(file.find(L'\0'));
        return std::u16string(reinterpret_cast<const char16_t*>(file.data()), file.size());
    }
    DWORD failure = ::CommDlgExtendedError();
    if (failure == 0) return std::nullopt;
    throw platform::Error(u"Error del dialogo de archivos " + platform::DecimalText(failure));
}

void ShowErrorBox(const std::u16string& title, const std::u16string& text) {
    ::MessageBoxW(::GetActiveWindow(), WideString(text).c_str(), WideString(title).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace win32ui
