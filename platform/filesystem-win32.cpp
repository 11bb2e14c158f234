#include "platform/filesystem.h"

#include "platform/error.h"
#include "platform/file_mask.h"
#include "platform/handle-win32.h"
#include "platform/windows_names.h"

namespace platform {

namespace {

FileAttributes FromWindows(DWORD attributes) {
    FileAttributes result;
    result.directory = attributes & FILE_ATTRIBUTE_DIRECTORY;
    result.hidden = attributes & FILE_ATTRIBUTE_HIDDEN;
    result.system = attributes & FILE_ATTRIBUTE_SYSTEM;
    result.readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    return result;
}

// The attributes of what a link leads to: nothing when its target is gone.
// Attributes only, so a file another process holds opens all the same.
std::optional<DWORD> TargetAttributes(const std::wstring& path) {
    Handle target(::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD attributes;
    if (!target.valid() || !AttributesOf(target.get(), attributes)) return std::nullopt;
    return attributes;
}

}  // namespace

std::vector<FolderEntry> FindFiles(std::u16string_view pattern) {
    // Everything up to the last separator, or a drive's "X:", names the folder
    // as Windows reads it; the rest is the mask.
    std::u16string_view::size_type slash = pattern.find_last_of(u"\\/");
    std::u16string_view::size_type maskStart = 0;
    if (slash != std::u16string_view::npos) {
        maskStart = slash + 1;
    } else if (pattern.size() >= 2 && pattern[1] == u':') {
        maskStart = 2;
    }
    const std::wstring folder = Wide(pattern.substr(0, maskStart));
    const std::u16string_view mask = pattern.substr(maskStart);

    std::vector<FolderEntry> entries;
    // Every name, matched here: Windows would match the mask against the 8.3
    // name too.
    WIN32_FIND_DATAW found;
    FindHandle find(::FindFirstFileExW(SystemPath(folder + L"*").c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.valid()) return entries;
    do {
        std::u16string name = FromWide(found.cFileName);
        if (name == u"." || name == u".." || !MatchesMask(name, mask)) continue;
        DWORD attributes = found.dwFileAttributes;
        // Such a name opens nothing, or another thing (":" names a stream).
        if (!IsValidWindowsName(name)) {
            entries.push_back({std::move(name), FromWindows(attributes), true});
            continue;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            std::optional<DWORD> target = TargetAttributes(folder + found.cFileName);
            if (!target) continue;
            attributes = *target;
        }
        entries.push_back({std::move(name), FromWindows(attributes)});
    } while (::FindNextFileW(find.get(), &found));
    return entries;
}

std::optional<unsigned> FolderListingError(std::u16string_view folder) {
    WIN32_FIND_DATAW found;
    FindHandle find(::FindFirstFileExW(SystemPath(Wide(folder) + L"\\*").c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, 0));
    if (find.valid()) return std::nullopt;
    const DWORD code = ::GetLastError();
    // A folder lists "." and ".."; a drive's root does not, so an empty one
    // finds no file.
    if (code == ERROR_FILE_NOT_FOUND) return std::nullopt;
    // A file in the folder's place: Wine says 123 for file\*, where Windows
    // says it is no folder.
    DWORD attributes = ::GetFileAttributesW(WidePath(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kErrorDirectory;
    return code;
}

std::optional<FolderIdentity> IdentityOf(std::u16string_view folder) {
    // Backup semantics: the only way to open a folder.
    Handle opened(::CreateFileW(SystemPath(Wide(folder) + L"\\").c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!opened.valid() || !::GetFileInformationByHandle(opened.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return std::nullopt;
    }
    return FolderIdentity{info.dwVolumeSerialNumber,
                          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool DirectoryExists(std::u16string_view path) {
    const std::wstring wide = WidePath(path);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    // A link counts by what it leads to.
    std::optional<DWORD> target = TargetAttributes(wide);
    return target && (*target & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeDirectory(std::u16string_view path) { return ::CreateDirectoryW(WidePath(path).c_str(), nullptr); }

bool EnterableFolderAt(std::u16string_view path) {
    const std::wstring wide = WidePath(path);
    // The access that changing the current folder asks for.
    Handle folder(::CreateFileW(wide.c_str(), FILE_TRAVERSE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid()) {
        DWORD code = ::GetLastError();
        // Nothing there, or a link whose target is gone.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
        DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
        throw IoError(code, path);
    }
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(folder.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::uint64_t> FreeBytes(std::u16string_view folder) {
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExW(WidePath(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
}

}  // namespace platform
