#include "platform/file_ops.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/atomic_file-win32.h"
#include "platform/handle-win32.h"

namespace platform {

namespace {

// Times and attributes through an open handle; zero times are left alone.
bool SetBasicInfo(HANDLE file, FILE_BASIC_INFO info) {
    info.FileAttributes &= kSettableAttributes;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

bool SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes;
    return SetBasicInfo(file, info);
}

// Goes when the handle closes. A read-only file cannot go, so it loses the
// attribute first and gets it back when it stays.
bool DeleteSourceOnClose(HANDLE file, DWORD attributes) {
    const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    if (readOnly && !SetAttributes(file, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) return true;
    if (readOnly) SetAttributes(file, attributes);
    return false;
}

bool CopyContent(HANDLE from, HANDLE to) {
    std::string buffer(1 << 16, '\0');
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(from, buffer.data(), DWORD(buffer.size()), &got, nullptr)) return false;
        if (got == 0) return true;
        if (!WriteAll(to, std::string_view(buffer.data(), got))) return false;
    }
}

// Windows's own copy between volumes leaves a part of the file behind when
// the disk fills, so the copy is ours: a file that takes the target's name
// only whole, with the source's times and attributes, and never over a file
// that stands there; the source goes only once the copy is in place.
bool MoveAcross(const std::wstring& source, const std::wstring& target) {
    // A folder is never copied, nor a link: the handle below follows it, and
    // deleting through it would take the link's target away.
    DWORD own = ::GetFileAttributesW(source.c_str());
    if (own == INVALID_FILE_ATTRIBUTES || (own & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        return false;
    }
    // Refused while another process writes or holds the source undeletable,
    // as a rename is; while it is copied no writer can start and nobody can
    // rename or delete it, so what goes at the end is what was copied.
    auto open = [&] {
        return Handle(::CreateFileW(source.c_str(), GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    };
    Handle from = open();
    // Wine lets an ordinary user open a read-only file so only once it is no
    // longer read-only; it is made so again unless it goes.
    struct Unmarked {
        const std::wstring& source;
        DWORD own;
        bool on = false;
        ~Unmarked() {
            if (on) ::SetFileAttributesW(source.c_str(), own);
        }
    } unmarked{source, own};
    if (!from.valid() && ::GetLastError() == ERROR_ACCESS_DENIED && (own & FILE_ATTRIBUTE_READONLY) &&
        ::SetFileAttributesW(source.c_str(), own & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
        unmarked.on = true;
        from = open();
    }
    FILE_BASIC_INFO basic;
    if (!from.valid() || !::GetFileInformationByHandleEx(from.get(), FileBasicInfo, &basic, sizeof basic)) {
        return false;
    }
    basic.FileAttributes |= own & FILE_ATTRIBUTE_READONLY;
    AtomicFile copy(FolderPartOf(target), kTemporaryStem);
    // Times after the last write, which would move them; the attributes come
    // with the commit.
    FILE_BASIC_INFO times = basic;
    times.ChangeTime.QuadPart = 0;
    times.FileAttributes = FILE_ATTRIBUTE_HIDDEN;
    if (!copy.Made() || !CopyContent(from.get(), copy.handle()) || !SetBasicInfo(copy.handle(), times) ||
        !copy.Flush() || !copy.Commit(target, false, basic.FileAttributes)) {
        return false;
    }
    if (DeleteSourceOnClose(from.get(), basic.FileAttributes)) {
        unmarked.on = false;
        return true;
    }
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(target.c_str());
    return false;
}

}  // namespace

std::optional<FileTime> LastWriteTime(std::u16string_view path) {
    const std::wstring wide = WidePath(path);
    Handle file(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.valid()) {
        FILE_BASIC_INFO basic;
        if (!::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) ||
            (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return std::nullopt;
        }
        return FromFiletime(FiletimeOf(basic.LastWriteTime));
    }
    // Held by another process that shares nothing: its folder entry still tells.
    if (::GetLastError() != ERROR_SHARING_VIOLATION) return std::nullopt;
    WIN32_FILE_ATTRIBUTE_DATA entry;
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &entry) ||
        (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return std::nullopt;
    }
    return FromFiletime(entry.ftLastWriteTime);
}

bool SetLastWriteTime(std::u16string_view path, FileTime time) {
    Handle file(::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    // Root under Wine opens a read-only file for writing; Windows lets nobody.
    DWORD attributes;
    if (!AttributesOf(file.get(), attributes) || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        return false;
    }
    const FILETIME lastWrite = ToFiletime(time);
    return ::SetFileTime(file.get(), nullptr, nullptr, &lastWrite);
}

bool MoveWithoutReplacing(std::u16string_view source, std::u16string_view target) {
    const std::wstring from = WidePath(source);
    const std::wstring to = WidePath(target);
    if (::MoveFileExW(from.c_str(), to.c_str(), 0)) return true;
    return ::GetLastError() == ERROR_NOT_SAME_DEVICE && MoveAcross(from, to);
}

}  // namespace platform
