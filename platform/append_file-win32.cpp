#include "platform/append_file.h"

#include <string>

#include "platform/error.h"
#include "platform/handle-win32.h"

namespace platform {
namespace {

// No Windows call takes a longer path; its failure would only say "path not found".
constexpr std::size_t kLongestWindowsPath = 32767;

}  // namespace

struct AppendFile::Open {
    Handle file;
    std::u16string path;  // as given, for errors
};

AppendFile::AppendFile(std::u16string_view path) : open_(std::make_unique<Open>()) {
    if (path.size() > kLongestWindowsPath) throw IoError(kErrorFilenameTooLong, path);
    const std::wstring widePath = WidePath(path);
    // Appending is all the handle may do: every write goes to the end, and
    // nothing can empty the file. Sharing reading only keeps other writers
    // out; another writer holds the file for one line, and is waited for.
    Handle file = OpenWhileHeld(widePath, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, OPEN_ALWAYS);
    if (!file.valid()) {
        const DWORD code = ::GetLastError();
        throw IoError(IsHeld(code) ? static_cast<DWORD>(kErrorSharingViolation) : code, path);
    }
    // Root may open a read-only file that Windows refuses a user.
    DWORD attributes;
    if (!AttributesOf(file.get(), attributes) ||
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        throw IoError(kErrorAccessDenied, path);
    }
    open_->file = std::move(file);
    open_->path = path;
}

AppendFile::~AppendFile() = default;

void AppendFile::Write(std::string_view bytes) {
    if (!WriteAll(open_->file.get(), bytes)) throw IoError(::GetLastError(), open_->path);
}

void AppendFile::Close() {
    if (!open_->file.Close()) throw IoError(::GetLastError(), open_->path);
}

}  // namespace platform
