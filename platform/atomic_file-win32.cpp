#include "platform/atomic_file-win32.h"

#include <random>

namespace platform {

namespace {

// Six characters a file system blind to case tells apart.
std::wstring RandomName(const std::wstring& folder, const std::wstring& stem) {
    static constexpr wchar_t kCharacters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::wstring name = folder + stem;
    for (int i = 0; i < 6; ++i) name += kCharacters[device() % 36];
    return name;
}

bool SetAttributes(const std::wstring& path, DWORD attributes) {
    attributes &= kSettableAttributes;
    return ::SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

AtomicFile::AtomicFile(const std::wstring& folder, const std::wstring& stem) : folder_(folder), stem_(stem) {
    // CREATE_NEW never opens a file that is there already; a name taken is
    // tried again with other characters.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = RandomName(folder, stem);
        file_ = Handle(
            ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (file_.valid()) {
            made_ = true;
            return;
        }
        DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return;
    }
}

AtomicFile::~AtomicFile() {
    file_.Close();
    if (made_ && !inPlace_) ::DeleteFileW(path_.c_str());
}

bool AtomicFile::Flush() { return ::FlushFileBuffers(file_.get()) && file_.Close(); }

bool AtomicFile::Commit(const std::wstring& target, bool replace, DWORD attributes) {
    // The temporary takes its place already as it is to stay: Wine's
    // ReplaceFileW keeps the replacement's attributes, Windows merges in the
    // replaced file's, and a move keeps them all.
    if (!SetAttributes(path_, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) return false;
    if (replace ? !Replace(target) : !::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return false;
    }
    inPlace_ = true;
    // Exactly the attributes asked for, whatever the replace merged; the
    // content is in place, so a refusal here undoes nothing.
    SetAttributes(target, attributes);
    Handle folder(::CreateFileW(folder_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (folder.valid()) ::FlushFileBuffers(folder.get());
    return true;
}

// With a backup name, because without one ReplaceFileW documents failures
// that leave the replaced file deleted or under a name nobody is told.
bool AtomicFile::Replace(const std::wstring& target) {
    const std::wstring backup = RandomName(folder_, stem_);
    if (::ReplaceFileW(target.c_str(), path_.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
        // The old content, no longer needed.
        ::DeleteFileW(backup.c_str());
        return true;
    }
    DWORD error = ::GetLastError();
    // The replaced file went to the backup name and the new one did not take
    // its place: the old content goes back.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    ::SetLastError(error);
    return false;
}

}  // namespace platform
