#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "platform/filesystem.h"
#include "platform/whole_file.h"

namespace platform {

// One file as one open of it found it: its last-write time, then its bytes,
// or what reading them raised.
struct FileRead {
    // From the open file's own status, or from its folder entry where it
    // could not be opened; nothing for a file that is not there, a folder,
    // or a time a FileTime cannot hold.
    std::optional<FileTime> lastWrite;
    // What ReadWholeFile would have raised for the file; then no bytes.
    std::exception_ptr error;
    std::string bytes;
    FileVersion version;
};

// ReadWholeFile(path) with the time of the same open, in one go. Raises
// nothing: what went wrong is in the answer.
FileRead ReadFileOnce(std::u16string_view path);

// What a walk keeps from one folder to the next: on POSIX, the ring through
// which files are read ahead, made at the first folder that needs one, or,
// where the kernel refuses a ring, the thread that names them ahead; on
// Windows, how fast files were read at their turns, and the threads that read
// them ahead once that was slow (timed by CurrentClock's Steady).
class Walk {
public:
    Walk();
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

private:
    friend class Folder;
    friend class FolderReads;
    struct State;  // the backend's
    std::unique_ptr<State> state_;
};

// One entry of a held folder's listing, but for its name.
struct ListedEntry {
    FileAttributes attributes;
    // As FolderEntry::unreachable.
    bool unreachable = false;
    // Its name matches the mask; else it is listed only as a subfolder.
    bool matches = false;
};

// A folder held for a walk: it is listed once, and its files and subfolders
// are read and opened from it, not looked up along their whole paths again.
// folder is as the walker names it (folder, "\" and a name, so an empty one
// is the current drive's root). A folder that cannot be opened lists
// nothing.
class Folder {
public:
    Folder(Walk& walk, std::u16string_view folder);
    // The subfolder that entry of parent's listing names; path is folder as
    // the walker names it.
    Folder(const Folder& parent, std::size_t entry, std::u16string_view path);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // What tells it from every other folder, links followed (see
    // IdentityOf); nothing when it cannot be listed.
    std::optional<FolderIdentity> Identity() const;

    // Takes the listing, whole, in the order the file system gives it: the
    // entries FindFiles(folder + "\" + mask) gives and, with subfolders, the
    // folders among those FindFiles(folder + "\*.*") gives. A file the
    // listing itself types as regular has its read-only attribute from the
    // DOS attribute alone: its mode is not looked up; nor is a subfolder's.
    // The names are held in one buffer, not a string each. A listing taken
    // again takes the place of the one before.
    void List(std::u16string_view mask, bool subfolders);

    std::size_t Count() const;
    std::u16string Name(std::size_t entry) const;
    ListedEntry Entry(std::size_t entry) const;

    // RemoveStaleTemporaries(folder), from the listing.
    void RemoveStaleTemporaries() const;

private:
    friend class FolderReads;
    struct Open;  // the backend's hold on the folder and its listing
    std::unique_ptr<Open> open_;
};

// The files of a held folder read one after the other, each handed over at
// its turn as ReadFileOnce(folder + "\" + name) would find it then. Where the
// system can, the next few files are opened, read and closed together ahead
// of their turn, which is most of what a read costs. Nobody can tell such a
// read from one at the file's turn as long as the batch does nothing that
// others can see in between: a change to the file after it was read could
// as well have come after its turn. So the batch counts what it did that
// others can see, and a file read ahead before that count last moved is read
// again at its turn; so is one that could not be read ahead whole.
class FolderReads {
public:
    // files, the entries of the folder's listing to read in that order,
    // must outlive the reads. Nothing is read before the first Next.
    FolderReads(const Folder& folder, std::span<const std::uint32_t> files);
    ~FolderReads();
    FolderReads(const FolderReads&) = delete;
    FolderReads& operator=(const FolderReads&) = delete;

    // The read of the next file of files, the first one first; never past
    // the last. visible is how many things the batch has done so far that
    // others may see; it only ever grows.
    FileRead Next(std::uint64_t visible);

    // The next file is not wanted: it is passed over unread.
    void Pass();

private:
    struct State;  // the backend's
    std::unique_ptr<State> state_;
};

}  // namespace platform
