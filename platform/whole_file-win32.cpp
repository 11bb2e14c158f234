#include "platform/whole_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file-win32.h"
#include "platform/error.h"
#include "platform/handle-win32.h"
#include "platform/held_file.h"

namespace platform {

namespace {

// Where an open file lies, links followed, as a full path.
std::wstring FinalPath(HANDLE file) {
    return CalledPath([&](wchar_t* buffer, DWORD room) {
        return ::GetFinalPathNameByHandleW(file, buffer, room, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
}

constexpr DWORD kRefusedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

// A program that opens each file as it is let go (a scanner) may hold the
// file a moment, and the rename fails. The batch waits holding the file
// again, so that no other writer gets in meanwhile, and tries the rename
// as it lets go, while the file is the one it held; false, GetLastError
// set, when it cannot.
bool PlaceOnceLetGo(AtomicFile& temp, const std::wstring& target, const std::optional<FileVersion>& held,
                    DWORD attributes) {
    DWORD error = ::GetLastError();
    bool placed = false;
    if (IsHeld(error) && held) {
        WaitWhileHeld([&] {
            Handle again(::CreateFileW(SystemPath(target).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!again.valid()) {
                error = ::GetLastError();
                return !IsHeld(error);
            }
            // Changed meanwhile, it is another writer's: the rename would lose it.
            const std::optional<FileFacts> facts = FactsOf(again.get());
            if (!facts || VersionOf(*facts) != *held) {
                error = kErrorSharingViolation;
                return true;
            }
            again.Close();
            placed = temp.TakePlace(target, true, attributes);
            error = placed ? ERROR_SUCCESS : ::GetLastError();
            return placed || !IsHeld(error);
        });
    }
    ::SetLastError(error);
    return placed;
}

}  // namespace

struct RewriteBatch::Entry {
    Entry(std::u16string_view path, Handle original, std::optional<FileVersion> held, std::wstring target,
          DWORD attributes)
        : path(path),
          original(std::move(original)),
          held(held),
          target(std::move(target)),
          attributes(attributes),
          temp(FolderPartOf(this->target), kTemporaryStem) {}

    std::u16string path;               // as given, for the errors
    Handle original;                   // held until its own rename, when the file exists
    std::optional<FileVersion> held;   // its version while held
    std::wstring target;               // where the content lives
    DWORD attributes;                  // the file's own, to pass to the new content
    AtomicFile temp;
};

// Nothing: each file is closed as it goes.
struct RewriteBatch::Backend {};

RewriteBatch::RewriteBatch() = default;
RewriteBatch::~RewriteBatch() = default;

namespace {

// An invoice held for its rewrite: open as the rewrite holds it, when it
// exists, with its version then and its attributes, and where its content
// lives.
struct Held {
    Handle original;
    std::optional<FileVersion> version;
    // As Windows makes a file, for one that does not exist.
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    std::wstring target;
};

// The refusals of a rewrite of path, raised before anything of it is written.
Held HoldForRewrite(std::u16string_view path, const std::optional<FileVersion>& expected) {
    Held held;
    const std::wstring name = WidePath(path);
    // Opening the file itself for writing is what Windows checks. Held open
    // until the commit without sharing writes, it keeps other writers out
    // meanwhile, and readers that would not share the file with a writer;
    // one that holds it a moment (a scanner) is waited for.
    held.original = OpenWhileHeld(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING);
    const DWORD openError = ::GetLastError();
    const bool existed = held.original.valid();
    if (!existed && openError != ERROR_FILE_NOT_FOUND) throw FileCreateError(path, openError);
    // The file read is gone: another writer took it.
    if (!existed && expected) throw FileCreateError(path, kErrorSharingViolation);

    if (existed) {
        // Root may open what Windows would refuse a user, and the system
        // refuses no hidden or system file opened this way.
        const std::optional<FileFacts> facts =
            !IsDevice(held.original.get()) ? FactsOf(held.original.get()) : std::nullopt;
        if (!facts || (facts->attributes & kRefusedAttributes) != 0) throw FileCreateError(path, kErrorAccessDenied);
        // Held without sharing writes or deletes, the file can be neither
        // changed nor put out of its name's place while it is open.
        held.version = VersionOf(*facts);
        if (expected && *held.version != *expected) throw FileCreateError(path, kErrorSharingViolation);
        held.attributes = facts->attributes;
        // The content is replaced where it lives: a link's target, in its own
        // folder, so the link stays a link.
        held.target = FinalPath(held.original.get());
    }
    // Some file systems cannot name an open file (RAM disks, some network
    // ones): the name as given is then where the file is.
    if (held.target.empty()) held.target = SystemPath(FullPath(name));
    if (held.target.empty()) throw FileCreateError(path, ::GetLastError());
    return held;
}

}  // namespace

void CheckRewritable(std::u16string_view path, std::optional<FileVersion> expected) {
    static_cast<void>(HoldForRewrite(path, expected));
}

bool RewriteBatch::Add(std::u16string_view path, std::span<const std::string_view> pieces,
                       std::optional<FileTime> lastWrite, std::optional<FileVersion> expected) {
    Held held = HoldForRewrite(path, expected);
    const std::wstring& target = held.target;
    Handle original = std::move(held.original);

    auto entry = std::make_unique<Entry>(path, std::move(original), held.version, target, held.attributes);
    AtomicFile& temp = entry->temp;
    if (!temp.Made()) throw FileCreateError(path, ::GetLastError());
    if (!temp.Write(pieces)) {
        const DWORD error = ::GetLastError();
        // Each replaced file frees its room as it is closed, in the commit.
        if ((error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) && !entries_.empty()) return false;
        throw FileWriteError(path, error);
    }
    // Set on the temporary, the time arrives with the content or not at all;
    // as far as it goes: the content matters more than its time.
    if (lastWrite) {
        const FILETIME time = ToFiletime(*lastWrite);
        ::SetFileTime(temp.handle(), nullptr, nullptr, &time);
    }
    // Each file is flushed on its own, there being no flush of several at
    // once: here, so that a file the disk does not take fails alone, as its
    // rewrite would.
    if (!temp.Flush()) throw FileWriteError(path, ::GetLastError());
    entries_.push_back(std::move(entry));
    for (std::string_view piece : pieces) bytes_ += piece.size();
    return true;
}

void RewriteBatch::Commit(const std::function<void(std::size_t i)>& placed) {
    const std::vector<std::unique_ptr<Entry>> entries = std::exchange(entries_, {});
    bytes_ = 0;
    std::vector<std::wstring> folders;  // those names were changed in
    try {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Entry& entry = *entries[i];
            // No rename replaces a file that is open, ours included. Another
            // writer coming in now holds it and makes the rename fail, or opens
            // the new file and finds it is not the one it read.
            const bool existed = entry.original.valid();
            entry.original.Close();
            if (!entry.temp.TakePlace(entry.target, existed, entry.attributes) &&
                !PlaceOnceLetGo(entry.temp, entry.target, entry.held, entry.attributes)) {
                throw FileCreateError(entry.path, ::GetLastError());
            }
            folders.push_back(entry.temp.folder());
            if (placed) placed(i);
        }
    } catch (...) {
        // The names in place reach the disk whatever ends the commit, and the
        // first error is the one told.
        AtomicFile::FlushFolders(folders);
        throw;
    }
    // Every file is in place by now, but its name may not be on disk.
    if (!AtomicFile::FlushFolders(folders)) throw IoError(::GetLastError());
}

void RemoveStaleTemporaries(std::u16string_view folder) {
    AtomicFile::RemoveStale(Wide(folder) + L"\\", kTemporaryStem);
}

}  // namespace platform
