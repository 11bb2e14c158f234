#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_ops.h"

namespace platform {

// One state of one file as a read met it: which file it was (not another
// put in its place under the name since), its size and its last-write time.
// What the backend took from the open file; compared whole, never read.
struct FileVersion {
    std::array<std::uint64_t, 4> parts{};
    bool operator==(const FileVersion&) const = default;
};

// All the bytes of a file, and the version they are of when asked. Refused,
// with the file untouched, while another writer holds it. Raises the open
// error of the path as given.
std::string ReadWholeFile(std::u16string_view path, FileVersion* version = nullptr);

// Puts bytes in place of a file's content so that the file is never seen
// shortened or mixed: the bytes go to a hidden temporary file beside it,
// reach the disk, and only then take the file's place by rename; on any
// failure the temporary file goes and the file stays as it was. The file's
// mode, owner and extended attributes (the DOS attribute among them) pass to
// the new content; a link is followed and stays a link. A lastWrite given is
// the new content's last-write time from the moment it takes the file's
// place, where the file system takes it (no failure otherwise). Refused
// before anything is written for a file that is read-only, hidden or system,
// that this process may not open for writing, or that another writer holds.
// With an expected version, the file that stands under the name once it is
// held must be that version, or the rewrite is refused as for a file another
// writer holds: a change made between the read and that moment is never
// overwritten.
void RewriteWholeFile(std::u16string_view path, std::string_view bytes,
                      std::optional<FileTime> lastWrite = std::nullopt,
                      std::optional<FileVersion> expected = std::nullopt);

// Removes from a folder (as the walker names it: an empty one is the current
// drive's root) the temporary files that rewrites and moves killed on the way
// left there: only files of their exact naming (".dz-" and six characters)
// that no living writer holds. A file that cannot be removed stays; nothing
// of it is an error or reported.
void RemoveStaleTemporaries(std::u16string_view folder);

}  // namespace platform
