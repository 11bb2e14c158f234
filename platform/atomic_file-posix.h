#pragma once

// Private to the layer's POSIX files: new content for a file, written beside
// it and put in its place by one rename once it is on disk, or not at all.
#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "platform/io-posix.h"

namespace platform {

// The stem of the temporary files made beside the user's files, which a
// batch removes when no living writer holds them.
inline constexpr char kTemporaryStem[] = ".dz-";

class AtomicFile {
public:
    // A hidden temporary file in folder, named stem and six characters; see
    // Made(). The writer holds it locked for its whole life, the rename
    // included, which tells RemoveStale it is alive. It goes with the object
    // unless Commit put it in place.
    AtomicFile(const std::string& folder, const std::string& stem);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False, errno set, when the temporary could not be made.
    bool Made() const { return made_; }
    int fd() const { return fd_.get(); }

    // False, errno set, when a write fails; part of bytes may be written.
    bool Write(std::string_view bytes) { return WriteAll(fd_.get(), bytes); }
    // Each piece after the one before; false, as Write, at the first that fails.
    bool Write(std::span<const std::string_view> pieces) {
        return std::all_of(pieces.begin(), pieces.end(), [this](std::string_view piece) { return Write(piece); });
    }

    // Puts the content on disk; false, errno set, when the disk did not take
    // it all. The temporary stays open, and locked, until the object goes.
    bool Flush();

    // Renames the flushed temporary to target, replacing what stands there
    // only when replace is set. False, errno set, when the rename fails. The
    // new name is on disk once the folder is flushed (FlushFolder).
    bool TakePlace(const std::string& target, bool replace);

    // TakePlace, then the folder flushed so that the new name is on disk as
    // well (a crash in between could lose both otherwise). False, errno set,
    // when either fails; a name that replaced none is taken back then, so
    // that target is as it was, while one that replaced a file stays.
    bool Commit(const std::string& target, bool replace);

    // The folder the temporary is in, as made.
    const std::string& folder() const { return folder_; }

    // The temporary's status once made, before anything was written.
    const struct stat& status() const { return status_; }

    // Puts on disk the names changed in folder. False, errno set, when the
    // folder cannot be opened or flushed: the renames made in it stand, but
    // may not be on disk.
    static bool FlushFolder(const std::string& folder);

    // FlushFolder once for each of folders, every one even after a failure.
    // False, errno set and the folder in failed, for the first that failed.
    static bool FlushFolders(std::vector<std::string> folders, std::string& failed);

    // Removes from folder every regular file named stem and six characters
    // of the temporaries' alphabet that no living writer holds: the leftovers
    // of killed writers. Anything else is left alone, and so is every file
    // that cannot be opened, locked or removed; nothing is reported.
    static void RemoveStale(const std::string& folder, const std::string& stem);
    // The same for names, those of a temporary's naming that a listing of
    // the folder open as dir gave.
    static void RemoveStale(int dir, const std::vector<std::string>& names);

    // Whether name is of a temporary's naming, stem and six characters.
    static bool IsTemporaryName(std::string_view name, std::string_view stem);

private:
    std::string folder_;
    std::string path_;
    Fd fd_;
    struct stat status_{};
    bool made_ = false;
    bool inPlace_ = false;
};

}  // namespace platform
