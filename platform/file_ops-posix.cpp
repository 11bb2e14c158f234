#include "platform/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/atomic_file-posix.h"
#include "platform/filesystem.h"
#include "platform/io-posix.h"
#include "platform/paths-posix.h"

namespace platform {

namespace {

// O_NONBLOCK only so that a FIFO under a file's name cannot hang the open.
int OpenExisting(const std::string& hostPath, int access) {
    return ::open(hostPath.c_str(), access | O_CLOEXEC | O_NONBLOCK);
}

bool CopyContent(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return false;
    }
}

// Times last, since every write before them moves the last-write time.
bool CopyMetadata(const struct stat& st, int from, int to) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return CopyOwnerModeAndAttributes(from, to, st) && ::futimens(to, times) == 0;
}

// The copy takes the target's name only whole, and never over a file that
// stands there; the source goes only once the copy is on disk.
bool MoveAcross(int sourceFd, const std::string& source, const std::string& target) {
    struct stat st;
    if (::fstat(sourceFd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    AtomicFile copy(HostFolderOf(target), kTemporaryStem);
    if (!copy.Made() || !CopyContent(sourceFd, copy.fd()) || !CopyMetadata(st, sourceFd, copy.fd()) ||
        !copy.Flush() || !copy.Commit(target, false)) {
        return false;
    }
    if (::unlink(source.c_str()) == 0) return true;
    ::unlink(target.c_str());
    return false;
}

// For a file system that refuses RENAME_NOREPLACE: link() never replaces either.
bool LinkThenUnlink(const std::string& source, const std::string& target) {
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    if (::unlink(source.c_str()) == 0) return true;
    ::unlink(target.c_str());
    return false;
}

}  // namespace

std::optional<FileTime> LastWriteTime(std::u16string_view path) {
    std::optional<std::string> host = HostPathForLookup(path);
    struct stat st;
    if (!host || ::stat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return FromTimespec(st.st_mtim);
}

bool SetLastWriteTime(std::u16string_view path, FileTime time) {
    // Opens what is there, makes nothing.
    std::optional<std::string> host = HostPathForLookup(path);
    if (!host) return false;
    Fd file(OpenExisting(*host, O_WRONLY));
    if (file.get() < 0) return false;
    // Root may open a file without write bits; Windows refuses a read-only one.
    std::optional<FileAttributes> attributes = OpenFileAttributes(file.get(), *host);
    if (!attributes || attributes->readOnly) return false;
    const timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(time)};
    return ::futimens(file.get(), times) == 0;
}

bool MoveWithoutReplacing(std::u16string_view source, std::u16string_view target) {
    std::optional<std::string> from = HostPath(source);
    std::optional<std::string> to = HostPath(target);
    if (!from || !to) return false;
    // Our writers hold their files locked exclusively, as a Windows writer
    // denies others the move; holding a shared lock for the whole move also
    // keeps a writer from starting on a file half copied.
    Fd held(OpenExisting(*from, O_RDONLY));
    if (held.get() < 0 || ::flock(held.get(), LOCK_SH | LOCK_NB) != 0) return false;
    if (::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL) return LinkThenUnlink(*from, *to);
    if (errno == EXDEV) return MoveAcross(held.get(), *from, *to);
    return false;
}

}  // namespace platform
