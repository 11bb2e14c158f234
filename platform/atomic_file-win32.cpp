#include "platform/atomic_file-win32.h"

#include <random>
#include <vector>

namespace platform {

namespace {

constexpr wchar_t kCharacters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";

// Six characters a file system blind to case tells apart.
std::wstring RandomName(const std::wstring& folder, const std::wstring& stem) {
    std::random_device device;
    std::wstring name = folder + stem;
    for (int i = 0; i < 6; ++i) name += kCharacters[device() % 36];
    return name;
}

// stem and the six characters RandomName puts after it.
bool IsTemporaryName(std::wstring_view name, std::wstring_view stem) {
    if (name.size() != stem.size() + 6 || !name.starts_with(stem)) return false;
    return name.substr(stem.size()).find_first_not_of(kCharacters) == std::wstring_view::npos;
}

bool SetAttributes(const std::wstring& path, DWORD attributes) {
    attributes &= kSettableAttributes;
    return ::SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// Through the handle, times left alone.
bool SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes & kSettableAttributes;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

}  // namespace

AtomicFile::AtomicFile(const std::wstring& folder, const std::wstring& stem) : folder_(folder) {
    // CREATE_NEW never opens a file that is there already; a name taken is
    // tried again with other characters. Sharing delete lets a move rename
    // it while it is held.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = RandomName(folder, stem);
        file_ = Handle(::CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (file_.valid()) {
            made_ = true;
            return;
        }
        DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return;
    }
}

AtomicFile::~AtomicFile() {
    // Marked for deletion while still held, so that no cleaner meets it
    // unheld; it goes as the handle closes.
    if (made_ && !inPlace_) ::DeleteFileW(path_.c_str());
    file_.Close();
}

bool AtomicFile::Flush() { return ::FlushFileBuffers(file_.get()); }

bool AtomicFile::Commit(const std::wstring& target, bool replace, DWORD attributes) {
    // The temporary takes its place already as it is to stay: Wine's
    // ReplaceFileW keeps the replacement's attributes, Windows merges in the
    // replaced file's, and a move keeps them all.
    if (!SetAttributes(file_.get(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) return false;
    if (replace) {
        // ReplaceFileW opens the replacement sharing nothing.
        file_.Close();
        if (!Replace(target)) return false;
    } else if (!::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return false;
    }
    inPlace_ = true;
    file_.Close();
    // Exactly the attributes asked for, whatever the replace merged; the
    // content is in place, so a refusal here undoes nothing.
    SetAttributes(target, attributes);
    Handle folder(::CreateFileW(folder_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (folder.valid()) ::FlushFileBuffers(folder.get());
    return true;
}

// With a backup name, because without one ReplaceFileW documents failures
// that leave the replaced file deleted or under a name nobody is told. Not
// of the temporaries' naming: after such a failure it may hold the only copy
// of the file, which no cleaner may take.
bool AtomicFile::Replace(const std::wstring& target) {
    const std::wstring backup = path_ + L".old";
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

void AtomicFile::RemoveStale(const std::wstring& folder, const std::wstring& stem) {
    std::vector<std::wstring> names;
    {
        WIN32_FIND_DATAW found;
        FindHandle listing(::FindFirstFileExW((folder + stem + L"*").c_str(), FindExInfoBasic, &found,
                                              FindExSearchNameMatch, nullptr, 0));
        if (!listing.valid()) return;
        do {
            if (IsTemporaryName(found.cFileName, stem)) names.emplace_back(found.cFileName);
        } while (::FindNextFileW(listing.get(), &found));
    }
    for (const std::wstring& name : names) {
        // Sharing nothing, the open is refused while anyone holds the file, a
        // living writer first. A link is opened itself, and a folder not at all.
        Handle file(::CreateFileW((folder + name).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK ||
            !::GetFileInformationByHandle(file.get(), &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            continue;
        }
        FILE_DISPOSITION_INFO disposition{TRUE};
        ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
    }
}

}  // namespace platform
