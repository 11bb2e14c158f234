#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ZUvozAviraz2018.h"
#include "support/line_widths.h"
#include "ui-win32/taskbar_button.h"

namespace win32ui {

// The window's form in the system's own controls, over the handlers.
class Win32Window final : public app::WindowControls {
public:
    // Makes the window and its controls, hidden, then runs FormCreate.
    // runDialog answers od1; by default the system's open dialog. taskbar
    // makes the taskbar button's progress once the button exists; by default
    // the system's. Raises when the system makes no window (no desktop to show
    // it on).
    explicit Win32Window(app::Aplicacion& application, app::OpenDialog::Runner runDialog = {},
                         TaskbarMaker taskbar = {});
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    void Show(int how = SW_SHOWNORMAL);
    // The message loop, until the user closes the window.
    int Run();
    // One message as the loop handles it: Tab and Enter as in a dialog, Ctrl+A
    // in a folder box selects its whole text.
    void Dispatch(MSG& message);

    app::ZURuziRadira& Handlers() { return handlers_; }
    HWND Handle() const { return window_; }
    // A control of the form by its name; null for a name it does not have.
    HWND Control(std::string_view name) const;

    std::u16string Text(app::Edit edit) const override;
    void SetText(app::Edit edit, const std::u16string& text) override;
    std::optional<std::u16string> RunOpenDialog(const app::OpenDialog& settings) override;
    void BeginWait() override;
    void EndWait() override;
    void LineAdded(bool oldestDropped) override;
    void ShowLines(bool paint) override;
    void ShowProgress(const app::BatchProgress& progress) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    // Docks every container's children, the window's first.
    void Layout();
    HWND EditOf(app::Edit edit) const;
    // Whether window is EdDir or EdDirpdf.
    bool IsFolderBox(HWND window) const;
    int TextWidth(const std::u16string& text) const;

    app::Aplicacion& application_;
    app::OpenDialog::Runner runDialog_;
    TaskbarMaker makeTaskbar_;
    // None until the system says the window's button exists.
    std::unique_ptr<TaskbarButton> taskbar_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    std::map<std::string_view, HWND, std::less<>> controls_;
    HWND list_ = nullptr;
    // Holds the form's font, to measure the list's lines with.
    HDC measure_ = nullptr;
    support::LineWidths lineWidths_;
    int extent_ = 0;
    int waiting_ = 0;
    app::ZURuziRadira handlers_;
};

// The system's open dialog over owner, for od1's settings: it opens on
// InitialDir, proposes the name part of FileName, takes a name that does not
// exist, so confirming the proposed name picks the folder shown. Raises when
// the dialog fails.
std::optional<std::u16string> RunOpenFileDialog(HWND owner, const app::OpenDialog& settings);

// Whether the system has a font of that family.
bool FontExists(const wchar_t* face);

// The error box: the error icon and one OK button, over the active window.
void ShowErrorBox(const std::u16string& title, const std::u16string& text);

}  // namespace win32ui
