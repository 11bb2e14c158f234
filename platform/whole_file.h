#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

namespace platform {

// One state of one file as a read met it: which file it was (not another
// put in its place under the name since), its size, its last-write time and
// its change time, which every write moves and which a writer that puts the
// last-write time back leaves moved. What the backend took from the open
// file; compared whole, never read.
struct FileVersion {
    std::array<std::uint64_t, 5> parts{};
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
// overwritten. A batch of one (RewriteBatch).
void RewriteWholeFile(std::u16string_view path, std::string_view bytes,
                      std::optional<FileTime> lastWrite = std::nullopt,
                      std::optional<FileVersion> expected = std::nullopt);

// Rewrites of several files, each kept whole as RewriteWholeFile keeps it,
// whose new contents reach the disk together: where the system can, one
// flush for all of them, which is most of what a rewrite costs. A file not
// committed when the batch goes is abandoned: its temporary file removed, the
// file as it was.
class RewriteBatch {
public:
    RewriteBatch();
    ~RewriteBatch();
    RewriteBatch(const RewriteBatch&) = delete;
    RewriteBatch& operator=(const RewriteBatch&) = delete;

    // What RewriteWholeFile does for one more file up to putting it in
    // place: the same refusals, raised alike before anything of the file is
    // written, and the same write errors, which leave no temporary file
    // behind. Files added before stay added. The file stays held, as the
    // rewrite holds it, until it is committed or abandoned; so a file already
    // in the batch is refused as one another writer holds. False, with
    // nothing of the file left behind, when its new content found the disk
    // full while the batch holds others': once they are committed, which
    // frees the room the replaced files took, it may fit alone.
    [[nodiscard]] bool Add(std::u16string_view path, std::string_view bytes,
                           std::optional<FileTime> lastWrite = std::nullopt,
                           std::optional<FileVersion> expected = std::nullopt) {
        return Add(path, std::span<const std::string_view>(&bytes, 1), lastWrite, expected);
    }
    // The same with the new content in pieces, written one after the other:
    // a big file's bytes with an insertion need no copy of them all.
    [[nodiscard]] bool Add(std::u16string_view path, std::span<const std::string_view> pieces,
                           std::optional<FileTime> lastWrite = std::nullopt,
                           std::optional<FileVersion> expected = std::nullopt);

    // The files added and not yet committed, and their new bytes, so that a
    // caller can bound what a batch holds open and puts on disk at once.
    std::size_t Size() const { return entries_.size(); }
    std::size_t Bytes() const { return bytes_; }

    // Puts the new contents of all the files on disk, then each in its
    // file's place in the order added, placed(i) being called once the i-th
    // is (before the next one goes), then the new names on disk, once for
    // each folder. The first file whose content did not reach the disk, or
    // that could not take its file's place, raises the error RewriteWholeFile
    // would have raised for it, and so does whatever placed raises, once the
    // names in place are on disk; the files not in place by then are
    // abandoned. A folder whose new names did not reach the disk raises its
    // I/O error once every file is in place and placed for it. Leaves the
    // batch empty.
    void Commit(const std::function<void(std::size_t i)>& placed = nullptr);

private:
    struct Entry;    // what the backend holds of one file added
    struct Backend;  // what it keeps from one commit to the next
    std::vector<std::unique_ptr<Entry>> entries_;
    std::size_t bytes_ = 0;
    std::unique_ptr<Backend> backend_;
};

// Raises what RewriteBatch::Add would raise for path before writing
// anything of it (a refusal: read-only, hidden or system, held by another
// program, changed since it was read as expected), and writes nothing: the
// question a simulation asks of an invoice it would rewrite.
void CheckRewritable(std::u16string_view path, std::optional<FileVersion> expected = std::nullopt);

inline void RewriteWholeFile(std::u16string_view path, std::string_view bytes, std::optional<FileTime> lastWrite,
                             std::optional<FileVersion> expected) {
    RewriteBatch batch;
    // Alone in its batch, a file that does not fit raises.
    static_cast<void>(batch.Add(path, bytes, lastWrite, expected));
    batch.Commit();
}

// Removes from a folder (as the walker names it: an empty one is the current
// drive's root) the temporary files that rewrites and moves killed on the way
// left there: only files of their exact naming (".dz-" and six characters)
// that no living writer holds. A file that cannot be removed stays; nothing
// of it is an error or reported.
void RemoveStaleTemporaries(std::u16string_view folder);

}  // namespace platform
