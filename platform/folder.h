#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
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

// A folder held for a batch: its files are listed and read from it, not
// looked up along their whole paths again. folder is as the walker names it
// (folder, "\" and a name, so an empty one is the current drive's root). A
// folder that cannot be opened lists nothing, and its files are read by
// their paths.
class Folder {
public:
    explicit Folder(std::u16string_view folder);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // What FindFiles(folder + "\" + mask) gives, but that a file the listing
    // itself types as regular has its read-only attribute from the DOS
    // attribute alone: its mode is not looked up.
    std::vector<FolderEntry> List(std::u16string_view mask) const;

private:
    friend class FolderReads;
    struct Open;  // the backend's hold on the folder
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
    // names, as the folder's listing gave them, must outlive the reads.
    // Nothing is read before the first Next.
    FolderReads(const Folder& folder, const std::vector<std::u16string>& names);
    ~FolderReads();
    FolderReads(const FolderReads&) = delete;
    FolderReads& operator=(const FolderReads&) = delete;

    // The read of the next file of names, the first one first; never past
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
