#include "tests/other_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool WriteInPlaceKeepingTime(const fs::path& file, const std::string& bytes) {
    struct stat before;
    if (::stat(file.c_str(), &before) != 0) return false;
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    // Bounded, for a file system whose change time never moves.
    for (int attempt = 0; attempt < 100'000; ++attempt) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat after;
        const bool written = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                             ::futimens(fd, times) == 0 && ::fstat(fd, &after) == 0;
        ::close(fd);
        if (!written) return false;
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
            return true;
        }
    }
    return false;
}
