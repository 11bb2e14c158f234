#include "platform/whole_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/atomic_file-posix.h"
#include "platform/errno-posix.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/io-posix.h"
#include "platform/paths-posix.h"

namespace platform {

namespace {

// Whether the file open and locked as fd is still the one hostPath names,
// as expected: a writer may have put another in its place, or written to it,
// between the read and the lock.
bool IsVersion(int fd, const std::string& hostPath, const FileVersion& expected) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::stat(hostPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino && VersionOf(held) == expected;
}

}  // namespace

std::string ReadWholeFile(std::u16string_view path, FileVersion* version) {
    unsigned whyNot;
    std::optional<std::string> host = HostPathForLookup(path, &whyNot);
    if (!host) throw FileOpenError(path, whyNot);
    // O_NONBLOCK so that a pipe under a file's name cannot hang the batch.
    Fd file(::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) throw FileOpenError(path, WindowsCodeFromErrno(errno, *host));
    // Readers share the file with each other, not with a writer.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) throw FileOpenError(path, kErrorSharingViolation);
    struct stat st;
    if (::fstat(file.get(), &st) != 0) throw FileOpenError(path, WindowsCodeFromErrno(errno, *host));
    if (!S_ISREG(st.st_mode)) throw FileOpenError(path, kErrorAccessDenied);
    // Taken before the bytes, so that a write while they are read tells.
    if (version) *version = VersionOf(st);
    std::string bytes;
    if (!ReadAll(file.get(), bytes, static_cast<std::size_t>(st.st_size))) throw Error(u"Stream read error");
    return bytes;
}

void RewriteWholeFile(std::u16string_view path, std::string_view bytes, std::optional<FileTime> lastWrite,
                      std::optional<FileVersion> expected) {
    unsigned whyNot;
    std::optional<std::string> host = HostPathForLookup(path, &whyNot);
    if (!host) throw FileCreateError(path, whyNot);
    // The content is replaced where it lives: a link's target, in its own
    // folder, so the link stays a link.
    std::string target = *host;
    struct stat linkSt;
    if (::lstat(host->c_str(), &linkSt) != 0) {
        // To be made: only on a drive that exists, not in a missing link's place.
        if (!HostPath(path, &whyNot)) throw FileCreateError(path, whyNot);
    } else if (S_ISLNK(linkSt.st_mode)) {
        target = RealPath(*host);
        if (target.empty()) throw FileCreateError(path, kErrorFileNotFound);
    }

    // Opening the file itself for writing is what Windows checks; the folder
    // letting a rename through is not enough. Held open, it also keeps the
    // lock that tells other writers and readers to wait. A folder cannot be
    // opened for writing at all.
    Fd original(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st{};
    bool existed = original.get() >= 0;
    if (!existed && errno != ENOENT) throw FileCreateError(path, WindowsCodeFromErrno(errno, target));
    if (existed) {
        // Root may open what Windows would refuse to write.
        std::optional<FileAttributes> attributes = OpenFileAttributes(original.get(), *host, &st);
        if (!attributes || attributes->readOnly || attributes->hidden || attributes->system || !S_ISREG(st.st_mode)) {
            throw FileCreateError(path, kErrorAccessDenied);
        }
        if (::flock(original.get(), LOCK_EX | LOCK_NB) != 0) throw FileCreateError(path, kErrorSharingViolation);
        // Only once it is held: no other writer of ours can change it from then on.
        if (expected && !IsVersion(original.get(), target, *expected)) {
            throw FileCreateError(path, kErrorSharingViolation);
        }
    } else if (expected) {
        // The file read is gone: another writer took it.
        throw FileCreateError(path, kErrorSharingViolation);
    }

    AtomicFile temp(HostFolderOf(target), kTemporaryStem);
    if (!temp.Made()) throw FileCreateError(path, WindowsCodeFromErrno(errno, target));
    if (!temp.Write(bytes)) throw FileWriteError();
    // Once the content is written, since a write by a process without
    // CAP_FSETID clears the set-id bits; before the flush, so that one flush
    // puts both on disk ahead of the rename.
    if (existed) {
        // As far as it goes: the text matters more than any one attribute.
        CopyOwnerModeAndAttributes(original.get(), temp.fd(), st);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temp.fd(), 0666 & ~mask);
    }
    // Set on the temporary, the time arrives with the content or not at all;
    // as far as it goes, like the attributes.
    if (lastWrite) {
        const timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(*lastWrite)};
        ::futimens(temp.fd(), times);
    }
    if (!temp.Flush()) throw FileWriteError();
    if (!temp.Commit(target, true)) throw FileCreateError(path, WindowsCodeFromErrno(errno, target));
}

void RemoveStaleTemporaries(std::u16string_view folder) {
    std::optional<std::string> host = HostPathForLookup(std::u16string(folder) + u"\\");
    if (host) AtomicFile::RemoveStale(*host, kTemporaryStem);
}

}  // namespace platform
