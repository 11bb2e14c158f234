#include "platform/atomic_file-win32.h"

#include <aclapi.h>

#include <random>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr wchar_t kCharacters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";

// Six characters a file system blind to case tells apart.
std::wstring RandomName(const std::wstring& folder, const std::wstring& stem) {
    std::random_device device;
    std::wstring name = folder + stem;
    for (int i = 0; i < 6; ++i) name += kCharacters[device() % 36];
    return SystemPath(std::move(name));
}

// stem and the six characters RandomName puts after it.
bool IsTemporaryName(std::wstring_view name, std::wstring_view stem) {
    if (name.size() != stem.size() + 6 || !name.starts_with(stem)) return false;
    return name.substr(stem.size()).find_first_not_of(kCharacters) == std::wstring_view::npos;
}

bool SetAttributes(const std::wstring& path, DWORD attributes) {
    attributes &= kSettableAttributes;
    return ::SetFileAttributesW(SystemPath(path).c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// Through the handle, times left alone.
bool SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes & kSettableAttributes;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

// Whether the rights on path refuse its removal, which a rename over it is.
bool MayNotRemove(const std::wstring& path) {
    Handle probe(::CreateFileW(SystemPath(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return !probe.valid() && ::GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

AtomicFile::AtomicFile(const std::wstring& folder, const std::wstring& stem) : folder_(folder) {
    // CREATE_NEW never opens a file that is there already; a name taken is
    // tried again with other characters. Sharing delete lets a move rename
    // it while it is held.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = RandomName(folder, stem);
        file_ = Handle(::CreateFileW(path_.c_str(), GENERIC_WRITE | WRITE_DAC, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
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

bool AtomicFile::TakePlace(const std::wstring& target, bool replace, DWORD attributes) {
    // The temporary takes its place already as it is to stay; a rename keeps
    // its attributes, read-only aside, which would stop it being removed
    // after a failure.
    if (!SetAttributes(file_.get(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) return false;
    if (replace && !TakeOver(target)) return false;
    // One rename, also over an existing file: ReplaceFileW moves the old file
    // aside first, and a kill between its two steps left no file under the
    // name. The temporary stays held through it, so no cleaner can take it.
    if (!::MoveFileExW(path_.c_str(), SystemPath(target).c_str(),
                       MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))) {
        // No rename replaces a file that is open: another process holding it
        // (a second batch about to rewrite it, say) is told as such, not as
        // a refusal of rights, also when it has let go again since.
        const DWORD error = ::GetLastError();
        ::SetLastError(replace && error == ERROR_ACCESS_DENIED && !MayNotRemove(target) ? ERROR_SHARING_VIOLATION
                                                                                        : error);
        return false;
    }
    inPlace_ = true;
    file_.Close();
    // The read-only attribute, now that the content is in place.
    if (attributes & FILE_ATTRIBUTE_READONLY) SetAttributes(target, attributes);
    return true;
}

bool AtomicFile::Commit(const std::wstring& target, bool replace, DWORD attributes) {
    if (!TakePlace(target, replace, attributes)) return false;
    if (FlushFolder(folder_)) return true;
    const DWORD error = ::GetLastError();
    if (!replace) {
        SetAttributes(target, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(SystemPath(target).c_str());
    }
    ::SetLastError(error);
    return false;
}

bool AtomicFile::FlushFolders(std::vector<std::wstring> folders) {
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    DWORD error = ERROR_SUCCESS;
    for (const std::wstring& folder : folders) {
        if (!FlushFolder(folder) && error == ERROR_SUCCESS) error = ::GetLastError();
    }
    ::SetLastError(error);
    return error == ERROR_SUCCESS;
}

bool AtomicFile::FlushFolder(const std::wstring& folder) {
    // The flush asks for the right to add a file to the folder, which the
    // rename had, and no other.
    Handle handle(::CreateFileW(SystemPath(folder).c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle.valid() && ::FlushFileBuffers(handle.get());
}

// What the replaced file has that a rename would not carry over: its
// creation time, and its own access rules (rules inherited from the folder
// come to the temporary beside it anyway). Without them the replace does not
// take place.
bool AtomicFile::TakeOver(const std::wstring& target) {
    Handle replaced(::CreateFileW(SystemPath(target).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    FILETIME created;
    if (!replaced.valid() || !::GetFileTime(replaced.get(), &created, nullptr, nullptr) ||
        !::SetFileTime(file_.get(), &created, nullptr, nullptr)) {
        return false;
    }
    PACL rules = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = ::GetSecurityInfo(replaced.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &rules, nullptr, &descriptor);
    if (error == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ::GetSecurityDescriptorControl(descriptor, &control, &revision);
        const SECURITY_INFORMATION which =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
        error = ::SetSecurityInfo(file_.get(), SE_FILE_OBJECT, which, nullptr, nullptr, rules, nullptr);
        ::LocalFree(descriptor);
    }
    ::SetLastError(error);
    return error == ERROR_SUCCESS;
}

void AtomicFile::RemoveStale(const std::wstring& folder, const std::wstring& stem) {
    std::vector<std::wstring> names;
    {
        WIN32_FIND_DATAW found;
        FindHandle listing(::FindFirstFileExW(SystemPath(folder + stem + L"*").c_str(), FindExInfoBasic, &found,
                                              FindExSearchNameMatch, nullptr, 0));
        if (!listing.valid()) return;
        do {
            if (IsTemporaryName(found.cFileName, stem)) names.emplace_back(found.cFileName);
        } while (::FindNextFileW(listing.get(), &found));
    }
    for (const std::wstring& name : names) {
        // Sharing nothing, the open is refused while anyone holds the file, a
        // living writer first. A link is opened itself, and a folder not at all.
        Handle file(::CreateFileW(SystemPath(folder + name).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        DWORD attributes;
        if (!file.valid() || IsDevice(file.get()) || !AttributesOf(file.get(), attributes) ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            continue;
        }
        FILE_DISPOSITION_INFO disposition{TRUE};
        ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
    }
}

}  // namespace platform
