/*
 * Opens files, reads their facts, converts times and paths to and from the forms Win32 takes, and
 * writes whole buffers. A read in folder-win32.cpp takes its handle from OpenWhileHeld to FactsOf,
 * whose facts then feed VersionOf and, through FromFiletime, the last-write time. Names from a
 * folder's listing pass through SystemPath before that open. A failed open, query or write leaves
 * its reason in the thread's last error, so a caller must fetch it before making another system
 * call.
 */
#include "platform/handle-win32.h"

#include <algorithm>
#include <cstdint>

#include <winternl.h>

#include "platform/held_file.h"

namespace platform {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
constexpr Ticks kUnixEpoch{116'444'736'000'000'000};
static_assert(std::ratio_less_equal_v<FileTime::period, Ticks::period>, "a FileTime counts at least ticks");
// Strictly above zero, since the floor in ToFiletime can land one tick below this cast: its sum
// still cannot go negative and wrap when made unsigned.
static_assert(std::chrono::duration_cast<Ticks>(FileTime::duration::min()) + kUnixEpoch > Ticks(0),
              "every FileTime lies after 1601");

}  // namespace

Handle OpenWhileHeld(const std::wstring& name, DWORD access, DWORD share, DWORD disposition) {
    Handle file;
    // Kept apart from the thread's last error, which calls made during the wait may overwrite; it
    // is put back once the wait is over.
    DWORD error = ERROR_SUCCESS;
    WaitWhileHeld([&] {
        file = Handle(::CreateFileW(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
        error = file.valid() ? ERROR_SUCCESS : ::GetLastError();
        return !IsHeld(error);
    });
    ::SetLastError(error);
    return file;
}

bool AttributesOf(HANDLE file, DWORD& attributes) {
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return false;
    attributes = basic.FileAttributes;
    return true;
}

std::optional<FileFacts> FactsOf(HANDLE file) {
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
        return std::nullopt;
    }
    // The file's number has no kernel32 call of its own but the ones that
    // ask the volume too.
    IO_STATUS_BLOCK status;
    LARGE_INTEGER index;
    const NTSTATUS asked = ::NtQueryInformationFile(file, &status, &index, sizeof index, FileInternalInformation);
    // The native call returns its status and does not set the last error, which ReadNamed reads
    // after a failure, so the status is translated into it.
    if (asked < 0) {
        ::SetLastError(::RtlNtStatusToDosError(asked));
        return std::nullopt;
    }
    return FileFacts{basic.FileAttributes, FiletimeOf(basic.LastWriteTime), std::uint64_t(basic.ChangeTime.QuadPart),
                     std::uint64_t(standard.EndOfFile.QuadPart), std::uint64_t(index.QuadPart)};
}

// The change time as well, which a writer that puts the last-write time back
// with SetFileTime leaves moved.
FileVersion VersionOf(const FileFacts& facts) {
    const std::uint64_t written = std::uint64_t(facts.lastWrite.dwHighDateTime) << 32 | facts.lastWrite.dwLowDateTime;
    return {{0, facts.index, facts.size, written, facts.changed}};
}

std::optional<FileTime> FromFiletime(const FILETIME& time) {
    std::uint64_t raw = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // A larger value would turn negative in the signed count below.
    if (raw > std::uint64_t(INT64_MAX)) return std::nullopt;
    Ticks since = Ticks(std::int64_t(raw)) - kUnixEpoch;
    // Compared in ticks, before the conversion: a finer FileTime spans fewer years than a
    // FILETIME, and the cast would overflow.
    if (since > std::chrono::duration_cast<Ticks>(FileTime::duration::max()) ||
        since < std::chrono::duration_cast<Ticks>(FileTime::duration::min())) {
        return std::nullopt;
    }
    return FileTime(std::chrono::duration_cast<FileTime::duration>(since));
}

FILETIME ToFiletime(FileTime time) {
    // floor, not a cast: a cast rounds toward zero, which would move a time before 1970 forward.
    std::uint64_t raw = std::uint64_t((std::chrono::floor<Ticks>(time.time_since_epoch()) + kUnixEpoch).count());
    return FILETIME{DWORD(raw & 0xFFFFFFFF), DWORD(raw >> 32)};
}

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::u16string FromWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

std::wstring FullPath(const std::wstring& name) {
    return CalledPath(
        [&](wchar_t* buffer, DWORD room) { return ::GetFullPathNameW(name.c_str(), room, buffer, nullptr); });
}

std::wstring SystemPath(std::wstring path) {
    auto separator = [&](std::size_t i) { return i < path.size() && (path[i] == L'\\' || path[i] == L'/'); };
    // Already a device's or the long form: the system reads it as it is.
    if (separator(0) && separator(1) && path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && separator(3)) {
        return path;
    }
    const bool absolute = (path.size() >= 3 && path[1] == L':' && separator(2)) || (separator(0) && separator(1));
    if (absolute && path.size() < kLongPath) return path;
    // A short relative name can still be long once joined to the current folder. The long form is
    // also taken literally, so "." and ".." and forward slashes must be resolved first.
    const std::wstring full = FullPath(path);
    if (full.size() < kLongPath) return path;
    // "\\server\share\a" loses one backslash and becomes "\\?\UNC\server\share\a".
    if (full[0] == L'\\' && full[1] == L'\\') {
        // A share's; "\\.\" is a device's, which has no long form.
        return full[2] == L'.' || full[2] == L'?' ? path : L"\\\\?\\UNC" + full.substr(1);
    }
    return full[1] == L':' ? L"\\\\?\\" + full : path;
}

std::wstring FolderPartOf(const std::wstring& path) {
    // The separator stays, so a name can be appended: "C:\a\b" gives "C:\a\", "C:b" gives "C:",
    // and "b" gives an empty string.
    std::wstring::size_type nameStart = path.find_last_of(L"\\/");
    nameStart = nameStart != std::wstring::npos ? nameStart + 1 : path.size() >= 2 && path[1] == L':' ? 2 : 0;
    return path.substr(0, nameStart);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile counts in a DWORD, so a bigger buffer goes out in pieces.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
        // Without this, a write that succeeds but takes nothing would repeat forever.
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace platform
