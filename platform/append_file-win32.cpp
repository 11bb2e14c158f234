#include "platform/append_file.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/error.h"
#include "platform/handle-win32.h"

namespace platform {
namespace {

// No Windows call takes a longer path; its failure would only say "path not found".
constexpr std::size_t kLongestWindowsPath = 32767;

}  // namespace

struct AppendFile::Open {
    Handle file;
};

AppendFile::AppendFile(std::u16string_view path) : open_(std::make_unique<Open>()) {
    if (path.size() > kLongestWindowsPath) throw IoError(kErrorFilenameTooLong);
    const std::wstring widePath = Wide(path);
    // Another writer holds the file for one line: wait a little, not forever.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Handle file;
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(20))) {
        // Appending is all the handle may do: every write goes to the end, and
        // nothing can empty the file. Sharing reading only keeps other writers out.
        file = Handle(::CreateFileW(widePath.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid()) break;
        const DWORD code = ::GetLastError();
        if (code != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= giveUp) throw IoError(code);
        std::this_thread::sleep_for(pause);
    }
    // Root may open a read-only file that Windows refuses a user.
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        throw IoError(kErrorAccessDenied);
    }
    open_->file = std::move(file);
}

AppendFile::~AppendFile() = default;

void AppendFile::Write(std::string_view bytes) {
    if (!WriteAll(open_->file.get(), bytes)) throw IoError(::GetLastError());
}

void AppendFile::Close() {
    if (!open_->file.Close()) throw IoError(::GetLastError());
}

}  // namespace platform
