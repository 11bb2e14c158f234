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
    std::optional<std::string> host = HostPath(path, &whyNot);
    if (!host) throw IoError(whyNot);
    hostPath_ = *host;
    std::optional<FileAttributes> attributes = HostAttributes(hostPath_);
    if (attributes && (attributes->readOnly || attributes->directory)) throw IoError(kErrorAccessDenied);
    // O_APPEND without O_TRUNC: a file another process made meanwhile is kept.
    fd_ = ::open(hostPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw IoError(WindowsCodeFromErrno(errno, hostPath_));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw IoError(kErrorSharingViolation);
    }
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
