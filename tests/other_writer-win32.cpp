#include "tests/other_writer.h"

#include <windows.h>

namespace fs = std::filesystem;

bool WriteInPlaceKeepingTime(const fs::path& file, const std::string& bytes) {
    HANDLE other = ::CreateFileW(file.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    FILE_BASIC_INFO before{};
    bool written = ::GetFileInformationByHandleEx(other, FileBasicInfo, &before, sizeof before);
    FILETIME lastWrite{before.LastWriteTime.LowPart, static_cast<DWORD>(before.LastWriteTime.HighPart)};
    // Bounded, for a file system whose change time never moves.
    for (int attempt = 0; written && attempt < 100'000; ++attempt) {
        DWORD done = 0;
        OVERLAPPED start{};
        FILE_BASIC_INFO after{};
        written = ::WriteFile(other, bytes.data(), static_cast<DWORD>(bytes.size()), &done, &start) &&
                  done == bytes.size() && ::SetFileTime(other, nullptr, nullptr, &lastWrite) &&
                  ::GetFileInformationByHandleEx(other, FileBasicInfo, &after, sizeof after);
        if (written && after.ChangeTime.QuadPart != before.ChangeTime.QuadPart) {
            ::CloseHandle(other);
            return true;
        }
    }
    ::CloseHandle(other);
    return false;
}
