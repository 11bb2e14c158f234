#pragma once

// Private to the layer's Win32 files: handles that close themselves, and
// text as the system's wide strings.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_ops.h"
#include "platform/whole_file.h"

namespace platform {

// For opens that only look: nobody else is kept from anything.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The DOS attributes a file may be given; the rest (compression,
// encryption, ...) the file system keeps for itself.
inline constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                             FILE_ATTRIBUTE_TEMPORARY;

// The one owning file handle of the layer's Win32 files; an invalid handle
// value is held as none.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() {
        if (handle_) ::CloseHandle(handle_);
    }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }

    // Closes now; false, GetLastError set, when closing fails. Closing twice
    // is harmless.
    bool Close() {
        HANDLE handle = std::exchange(handle_, nullptr);
        return !handle || ::CloseHandle(handle);
    }

private:
    HANDLE handle_ = nullptr;
};

// A folder listing of FindFirstFileExW.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// UTF-16 both ways: wchar_t is 16 bits on Windows, so units pass unchanged.
std::wstring Wide(std::u16string_view text);
std::u16string FromWide(std::wstring_view text);

// The shortest path some call refuses in its usual form: a folder made must
// leave room within MAX_PATH for an 8.3 name.
inline constexpr std::size_t kLongPath = MAX_PATH - 12;

// A path as the system's calls take it: every path handed to a call goes
// through here once it is whole. One whose full path is kLongPath characters
// or more becomes that full path in the "\\?\" form ("\\?\UNC\" for a
// share), which the calls take at any length; that form takes each character
// as it is, so the system resolves "/", "." and ".." and the current folder
// first. Any other path is left as it is, to mean what it always meant.
std::wstring SystemPath(std::wstring path);
inline std::wstring WidePath(std::u16string_view path) { return SystemPath(Wide(path)); }

// The full path the system makes of name (GetFullPathNameW); empty when it
// cannot.
std::wstring FullPath(const std::wstring& name);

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

// A FILETIME counts 100-nanosecond ticks from 1601-01-01 UTC. Nothing for one
// a FileTime cannot hold.
std::optional<FileTime> FromFiletime(const FILETIME& time);
FILETIME ToFiletime(FileTime time);
// The same ticks as the by-handle queries (FILE_BASIC_INFO) give them.
inline FILETIME FiletimeOf(const LARGE_INTEGER& ticks) { return {DWORD(ticks.LowPart), DWORD(ticks.HighPart)}; }

// A device under a file's name (CON, NUL, a pipe) is no file: reading CON
// would wait for the keyboard.
inline bool IsDevice(HANDLE file) { return ::GetFileType(file) != FILE_TYPE_DISK; }

// What a batch asks of an open file, from queries the file system answers
// from the file alone. GetFileInformationByHandle also asks the volume for
// its serial number, which under Wine costs more than the open and the read
// of an invoice together.
struct FileFacts {
    DWORD attributes;
    FILETIME lastWrite;
    std::uint64_t changed;  // 0 where the file system keeps no change time
    std::uint64_t size;
    std::uint64_t index;    // the file's number on its volume
};
// Nothing, GetLastError set, when the system tells less than that.
std::optional<FileFacts> FactsOf(HANDLE file);
// The attributes alone; false, GetLastError set, when they cannot be had.
bool AttributesOf(HANDLE file, DWORD& attributes);

// The version of a file by its facts. The volume is left out: a version is
// only ever held against one taken under the same name, which a rename
// cannot bring from another volume.
FileVersion VersionOf(const FileFacts& facts);

// What Windows answers while another program holds a file a moment
// (held_file.h): a share mode that leaves ours out, or a range locked.
inline bool IsHeld(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// CreateFileW, waited on while another program holds the file; GetLastError
// as the last try left it.
Handle OpenWhileHeld(const std::wstring& name, DWORD access, DWORD share, DWORD disposition);

// A path up to and with its last separator ("\\" or "/"), or its drive
// ("X:") when it has none; empty for a bare name: where a file beside it goes.
std::wstring FolderPartOf(const std::wstring& path);

// All of bytes to an open file; false, GetLastError set, when a write fails
// (part of bytes may be written by then).
bool WriteAll(HANDLE file, std::string_view bytes);

}  // namespace platform
