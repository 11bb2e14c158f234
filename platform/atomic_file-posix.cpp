#include "platform/atomic_file-posix.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// link() never replaces either, for a file system that refuses
// RENAME_NOREPLACE.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL || ::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A cleaner that removed the file took its only name.
bool StillNamed(int fd, struct stat& status) { return ::fstat(fd, &status) == 0 && status.st_nlink > 0; }

}  // namespace

AtomicFile::AtomicFile(const std::string& folder, const std::string& stem) : folder_(folder) {
    // A cleaner may lock a new name before its writer does: that file is the
    // cleaner's to remove, and the writer makes another. So is one the
    // cleaner has removed already and let go of, which the writer's lock then
    // finds without a name.
    for (int attempt = 0; attempt < 10; ++attempt) {
        path_ = folder + "/" + stem + "XXXXXX";
        fd_ = Fd(::mkostemp(path_.data(), O_CLOEXEC));
        if (!fd_.valid()) return;
        // Where the file system takes no locks, no cleaner can take one either.
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) continue;
        } else if (!StillNamed(fd_.get(), status_)) {
            continue;
        }
        made_ = true;
        return;
    }
}

AtomicFile::~AtomicFile() {
    // Removed before the lock goes, so that no cleaner meets it unheld.
    if (made_ && !inPlace_) ::unlink(path_.c_str());
    fd_.Close();
}

bool AtomicFile::Flush() { return ::fsync(fd_.get()) == 0; }

bool AtomicFile::TakePlace(const std::string& target, bool replace) {
    bool renamed = replace ? ::rename(path_.c_str(), target.c_str()) == 0 : RenameNoReplace(path_, target);
    if (renamed) inPlace_ = true;
    return renamed;
}

bool AtomicFile::Commit(const std::string& target, bool replace) {
    if (!TakePlace(target, replace)) return false;
    if (FlushFolder(folder_)) return true;
    const int error = errno;
    if (!replace) ::unlink(target.c_str());
    errno = error;
    return false;
}

bool AtomicFile::FlushFolders(std::vector<std::string> folders, std::string& failed) {
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    int error = 0;
    for (const std::string& folder : folders) {
        if (!FlushFolder(folder) && error == 0) {
            error = errno;
            failed = folder;
        }
    }
    errno = error;
    return error == 0;
}

bool AtomicFile::FlushFolder(const std::string& folder) {
    Fd handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return handle.valid() && ::fsync(handle.get()) == 0;
}

// stem and the six characters mkostemp puts after it.
bool AtomicFile::IsTemporaryName(std::string_view name, std::string_view stem) {
    if (name.size() != stem.size() + 6 || !name.starts_with(stem)) return false;
    for (char c : name.substr(stem.size())) {
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

void AtomicFile::RemoveStale(const std::string& folder, const std::string& stem) {
    DirHandle listing = OpenDir(folder);
    if (!listing) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (IsTemporaryName(entry->d_name, stem)) names.emplace_back(entry->d_name);
    }
    RemoveStale(::dirfd(listing.get()), names);
}

void AtomicFile::RemoveStale(int dir, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Looked at before it is opened: opening a device or a pipe could
        // do something of its own.
        struct stat named, held;
        if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
        Fd file(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.valid() || ::fstat(file.get(), &held) != 0 || !SameFile(named, held)) continue;
        // A living writer holds its temporary locked until it is gone or in place.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // The name may have gone to another file since it was opened; only
        // the one locked is removed.
        if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, held)) continue;
        ::unlinkat(dir, name.c_str(), 0);
    }
}

}  // namespace platform
