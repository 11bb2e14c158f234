#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

// Another writer on the stand-in: an exclusive lock, which the layer takes as
// the file being in use.
std::shared_ptr<void> HoldForWriting(const std::filesystem::path& path) {
    auto fd = std::shared_ptr<int>(new int(::open(path.c_str(), O_WRONLY | O_CLOEXEC)), [](int* fd) {
        if (*fd >= 0) ::close(*fd);
        delete fd;
    });
    if (*fd < 0 || ::flock(*fd, LOCK_EX) != 0) return nullptr;
    return fd;
}
