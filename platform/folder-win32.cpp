#include "platform/folder.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/file_mask.h"
#include "platform/handle-win32.h"

namespace platform {

namespace {

std::optional<FileTime> TimeOf(DWORD attributes, const FILETIME& time) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return FromFiletime(time);
}

// A file that cannot be opened to read (another process holds it, it may not
// be read) still has a time in its folder entry.
std::optional<FileTime> EntryTime(const std::wstring& name) {
    WIN32_FILE_ATTRIBUTE_DATA entry;
    if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &entry)) return std::nullopt;
    return TimeOf(entry.dwFileAttributes, entry.ftLastWriteTime);
}

FileRead ReadNamed(const std::wstring& name, std::u16string_view path) {
    FileRead read;
    auto fail = [&](unsigned code) { read.error = std::make_exception_ptr(FileOpenError(path, code)); };
    // Readers share the file with each other, not with a writer; one that
    // holds it a moment without sharing it (a scanner) is waited for.
    Handle file = OpenWhileHeld(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.valid()) {
        const DWORD err = ::GetLastError();
        read.lastWrite = EntryTime(name);
        fail(err);
        return read;
    }
    // The time, the size and the version of the one file open, in one call.
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file.get(), &info)) {
        fail(::GetLastError());
        return read;
    }
    read.lastWrite = TimeOf(info.dwFileAttributes, info.ftLastWriteTime);
    // A device under a file's name (CON, NUL, a pipe) is no file, nor is a folder.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fail(kErrorAccessDenied);
        return read;
    }
    read.version = VersionOf(file.get(), info);
    const std::uint64_t size = std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    // One byte more than the size, so that the read that finds the end needs
    // no room of its own.
    read.bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == read.bytes.size()) read.bytes.resize(read.bytes.size() * 2);
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(read.bytes.size() - filled, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file.get(), read.bytes.data() + filled, chunk, &got, nullptr)) {
            read.bytes.clear();
            read.error = std::make_exception_ptr(FileReadError(path, ::GetLastError()));
            return read;
        }
        if (got == 0) break;
        filled += got;
    }
    read.bytes.resize(filled);
    return read;
}

}  // namespace

FileRead ReadFileOnce(std::u16string_view path) { return ReadNamed(WidePath(path), path); }

struct Walk::State {};

Walk::Walk() : state_(std::make_unique<State>()) {}

Walk::~Walk() = default;

// Win32 opens nothing relative to a folder: the folder is held as the part
// of the path every file's name follows, worked out once.
struct Folder::Open {
    std::u16string folder;
    std::wstring prefix;
    std::vector<FolderEntry> entries;
    std::vector<bool> matches;
};

Folder::Folder(Walk&, std::u16string_view folder) : open_(std::make_unique<Open>()) {
    open_->folder = folder;
    open_->prefix = Wide(folder) + L"\\";
}

Folder::Folder(const Folder&, std::size_t, std::u16string_view path) : open_(std::make_unique<Open>()) {
    open_->folder = path;
    open_->prefix = Wide(path) + L"\\";
}

Folder::~Folder() = default;

std::optional<FolderIdentity> Folder::Identity() const {
    if (FolderListingError(open_->folder)) return std::nullopt;
    return IdentityOf(open_->folder);
}

void Folder::List(std::u16string_view mask, bool subfolders) {
    for (FolderEntry& entry : FindFiles(open_->folder + u"\\*.*")) {
        const bool matches = MatchesMask(entry.name, mask);
        if (!matches && !(subfolders && entry.attributes.directory)) continue;
        open_->entries.push_back(std::move(entry));
        open_->matches.push_back(matches);
    }
}

std::size_t Folder::Count() const { return open_->entries.size(); }

std::u16string Folder::Name(std::size_t entry) const { return open_->entries[entry].name; }

ListedEntry Folder::Entry(std::size_t entry) const {
    const FolderEntry& listed = open_->entries[entry];
    return {listed.attributes, listed.unreachable, open_->matches[entry]};
}

void Folder::RemoveStaleTemporaries() const { platform::RemoveStaleTemporaries(open_->folder); }

// Each file is read at its turn; overlapped reads of several at once are not
// worth their weight until measured so.
struct FolderReads::State {
    const Folder::Open& folder;
    std::span<const std::uint32_t> files;
    std::size_t next = 0;
};

FolderReads::FolderReads(const Folder& folder, std::span<const std::uint32_t> files)
    : state_(new State{*folder.open_, files}) {}

FolderReads::~FolderReads() = default;

void FolderReads::Pass() { ++state_->next; }

// Read at its turn, it is as the batch left it.
FileRead FolderReads::Next(std::uint64_t) {
    const std::u16string& name = state_->folder.entries[state_->files[state_->next++]].name;
    return ReadNamed(SystemPath(state_->folder.prefix + Wide(name)), state_->folder.folder + u"\\" + name);
}

}  // namespace platform
