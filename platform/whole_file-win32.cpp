#include "platform/whole_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/atomic_file-win32.h"
#include "platform/error.h"
#include "platform/handle-win32.h"

namespace platform {

namespace {

// A device under a file's name (CON, NUL, a pipe) is no file: reading CON
// would wait for the keyboard.
bool IsDiskFile(HANDLE file) { return ::GetFileType(file) == FILE_TYPE_DISK; }

// A path that call writes into a buffer; it answers with the path's length,
// or with the room it needs when that is more. Empty when the call fails.
template <typename Call>
std::wstring CalledPath(Call call) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = call(path.data(), static_cast<DWORD>(path.size()));
        bool fitted = size < path.size();
        path.resize(size);
        if (fitted) return path;
    }
}

// Where an open file lies, links followed, as a full path.
std::wstring FinalPath(HANDLE file) {
    return CalledPath([&](wchar_t* buffer, DWORD room) {
        return ::GetFinalPathNameByHandleW(file, buffer, room, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
}

std::wstring FullPath(const std::wstring& name) {
    return CalledPath(
        [&](wchar_t* buffer, DWORD room) { return ::GetFullPathNameW(name.c_str(), room, buffer, nullptr); });
}

constexpr DWORD kRefusedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

}  // namespace

std::string ReadWholeFile(std::u16string_view path, FileVersion* version) {
    // Readers share the file with each other, not with a writer.
    Handle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) throw FileOpenError(path, ::GetLastError());
    LARGE_INTEGER size;
    if (!IsDiskFile(file.get()) || !::GetFileSizeEx(file.get(), &size)) throw FileOpenError(path, kErrorAccessDenied);
    // Taken before the bytes, so that a write while they are read tells.
    if (version) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!::GetFileInformationByHandle(file.get(), &info)) throw FileOpenError(path, ::GetLastError());
        *version = VersionOf(info);
    }
    // One byte more than the size, so that the read that finds the end needs
    // no room of its own.
    std::string bytes(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + filled, chunk, &got, nullptr)) throw Error(u"Stream read error");
        if (got == 0) break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

void RewriteWholeFile(std::u16string_view path, std::string_view bytes, std::optional<FileTime> lastWrite,
                      std::optional<FileVersion> expected) {
    const std::wstring name = Wide(path);
    // Opening the file itself for writing is what Windows checks. Held open
    // until the commit without sharing writes, it keeps other writers out
    // meanwhile, and readers that would not share the file with a writer.
    Handle original(::CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD openError = ::GetLastError();
    const bool existed = original.valid();
    if (!existed && openError != ERROR_FILE_NOT_FOUND) throw FileCreateError(path, openError);
    // The file read is gone: another writer took it.
    if (!existed && expected) throw FileCreateError(path, kErrorSharingViolation);

    // As Windows makes a file.
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    std::wstring target;
    if (existed) {
        // Root may open what Windows would refuse a user, and the system
        // refuses no hidden or system file opened this way.
        BY_HANDLE_FILE_INFORMATION info;
        if (!IsDiskFile(original.get()) || !::GetFileInformationByHandle(original.get(), &info) ||
            (info.dwFileAttributes & kRefusedAttributes) != 0) {
            throw FileCreateError(path, kErrorAccessDenied);
        }
        // Held without sharing writes or deletes, the file can be neither
        // changed nor put out of its name's place while it is open.
        if (expected && VersionOf(info) != *expected) throw FileCreateError(path, kErrorSharingViolation);
        attributes = info.dwFileAttributes;
        // The content is replaced where it lives: a link's target, in its own
        // folder, so the link stays a link.
        target = FinalPath(original.get());
    }
    // Some file systems cannot name an open file (RAM disks, some network
    // ones): the name as given is then where the file is.
    if (target.empty()) target = FullPath(name);
    if (target.empty()) throw FileCreateError(path, ::GetLastError());

    AtomicFile temp(FolderPartOf(target), kTemporaryStem);
    if (!temp.Made()) throw FileCreateError(path, ::GetLastError());
    if (!temp.Write(bytes)) throw FileWriteError();
    // Set on the temporary, the time arrives with the content or not at all;
    // as far as it goes: the content matters more than its time.
    if (lastWrite) {
        const FILETIME time = ToFiletime(*lastWrite);
        ::SetFileTime(temp.handle(), nullptr, nullptr, &time);
    }
    if (!temp.Flush()) throw FileWriteError();
    // No rename replaces a file that is open, ours included. Another writer
    // coming in now holds it and makes the rename fail, or opens the new
    // file and finds it is not the one it read.
    original.Close();
    if (!temp.Commit(target, existed, attributes)) throw FileCreateError(path, ::GetLastError());
}

void RemoveStaleTemporaries(std::u16string_view folder) {
    AtomicFile::RemoveStale(Wide(folder) + L"\\", kTemporaryStem);
}

}  // namespace platform
