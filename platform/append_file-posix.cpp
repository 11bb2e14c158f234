#include "platform/append_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform/errno-posix.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/held_file.h"
#include "platform/io-posix.h"
#include "platform/paths-posix.h"

namespace platform {

struct AppendFile::Open {
    Fd fd;
    std::u16string path;  // as given, for errors
    std::string hostPath;
};

AppendFile::AppendFile(std::u16string_view path) : open_(std::make_unique<Open>()) {
    unsigned whyNot;
    std::optional<std::string> host = HostPathForLookup(path, &whyNot);
    if (!host) throw IoError(whyNot, path);
    const std::string& hostPath = open_->hostPath = *host;
    Fd fd(::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!fd.valid() && errno == ENOENT) {
        // Made only now, and only on a drive that exists. O_APPEND without
        // O_TRUNC: a file another process made meanwhile is kept.
        if (!HostPath(path, &whyNot)) throw IoError(whyNot, path);
        fd = Fd(::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    }
    if (!fd.valid()) throw IoError(WindowsCodeFromErrno(errno, hostPath), path);
    // Root may open a file without write bits; Windows refuses a read-only one.
    std::optional<FileAttributes> attributes = OpenFileAttributes(fd.get(), hostPath);
    if (!attributes || attributes->readOnly || attributes->directory) throw IoError(kErrorAccessDenied, path);
    // Another writer holds its lock for one line.
    const bool taken = WaitWhileHeld([&] {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) throw IoError(WindowsCodeFromErrno(errno, hostPath), path);
        return false;
    });
    if (!taken) throw IoError(kErrorSharingViolation, path);
    open_->fd = std::move(fd);
    open_->path = path;
}

AppendFile::~AppendFile() = default;

void AppendFile::Write(std::string_view bytes) {
    if (!WriteAll(open_->fd.get(), bytes)) throw IoError(WindowsCodeFromErrno(errno, open_->hostPath), open_->path);
}

void AppendFile::Close() {
    if (!open_->fd.Close()) throw IoError(WindowsCodeFromErrno(errno, open_->hostPath), open_->path);
}

}  // namespace platform
