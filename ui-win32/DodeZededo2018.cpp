// The program on Windows: the window over the correction and the organizer.
#include <windows.h>

#include <objbase.h>

#include <exception>
#include <optional>

#include "app/aplicacion.h"
#include "app/startup.h"
#include "platform/error.h"
#include "ui-win32/win32_window.h"

// The program takes no command line.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    std::optional<platform::Error> startupError;
    try {
        app::Arranque();
    } catch (const std::exception& error) {
        startupError.emplace(platform::MessageOf(error));
    }
    app::Aplicacion application(win32ui::ShowErrorBox);
    if (startupError) {
        // Nothing can be read or logged without the layer.
        application.ShowException(*startupError);
        return 1;
    }
    // The taskbar button's progress is a COM object; without COM the window
    // goes on without it.
    const bool com = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    int result = 1;
    try {
        win32ui::Win32Window FZeriDiradu(application);
        FZeriDiradu.Show(show);
        result = FZeriDiradu.Run();
    } catch (const std::exception& error) {
        // No window could be made.
        application.ShowException(error);
    }
    if (com) ::CoUninitialize();
    return result;
}
