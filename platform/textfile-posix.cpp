#include "platform/textfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/errno-posix.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/io-posix.h"
#include "platform/paths.h"

namespace platform {

AppendFile::AppendFile(std::u16string_view path) {
    unsigned whyNot;
    std::optional<std::string> host = HostPathForLookup(path, &whyNot);
    if (!host) throw IoError(whyNot);
    hostPath_ = *host;
    fd_ = ::open(hostPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT) {
        // Made only now, and only on a drive that exists. O_APPEND without
        // O_TRUNC: a file another process made meanwhile is kept.
        if (!HostPath(path, &whyNot)) throw IoError(whyNot);
        fd_ = ::open(hostPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd_ < 0) throw IoError(WindowsCodeFromErrno(errno, hostPath_));
    // Root may open a file without write bits; Windows refuses a read-only one.
    std::optional<FileAttributes> attributes = OpenFileAttributes(fd_, hostPath_);
    if (!attributes || attributes->readOnly || attributes->directory) Refuse(kErrorAccessDenied);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) Refuse(kErrorSharingViolation);
}

void AppendFile::Refuse(unsigned code) {
    ::close(fd_);
    fd_ = -1;
    throw IoError(code);
}

AppendFile::~AppendFile() {
    if (fd_ >= 0) ::close(fd_);
}

void AppendFile::Write(std::string_view bytes) {
    if (!WriteAll(fd_, bytes)) throw IoError(WindowsCodeFromErrno(errno, hostPath_));
}

void AppendFile::Close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw IoError(WindowsCodeFromErrno(errno, hostPath_));
}

}  // namespace platform
