#include "platform/append_file.h"

#include "platform/error.h"
#include "platform/handle-win32.h"

namespace platform {

struct AppendFile::Open {
    Handle file;
};

AppendFile::AppendFile(std::u16string_view path) : open_(std::make_unique<Open>()) {
    // Appending is all the handle may do: every write goes to the end, and
    // nothing can empty the file. Sharing reading only keeps other writers out.
    Handle file(::CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) throw IoError(::GetLastError());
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
