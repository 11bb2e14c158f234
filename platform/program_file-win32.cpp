#include "platform/program_file.h"

#include <windows.h>

#include "platform/handle-win32.h"

namespace platform {

std::u16string ProgramFileName() {
    // Long paths: the buffer grows until the whole name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::u16string();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return std::u16string();
        path.resize(path.size() * 2);
    }
    std::size_t slash = path.find_last_of(L"\\/:");
    return FromWide(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

}  // namespace platform
