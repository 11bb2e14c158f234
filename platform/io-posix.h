#pragma once

// Private to the layer's POSIX files: descriptors and listings that close
// themselves, and a write that goes on until all of it is written.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_ops.h"
#include "platform/filesystem.h"
#include "platform/whole_file.h"

namespace platform {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

inline DirHandle OpenDir(const std::string& hostPath) { return DirHandle(::opendir(hostPath.c_str())); }

// The one owning descriptor of the layer's POSIX files.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Gives the descriptor up, to be closed by whoever takes it.
    int Release() { return std::exchange(fd_, -1); }

    // Closes now; false, errno set, when closing reports an error, as it may
    // for a write that never reached the disk. Closing twice is harmless.
    bool Close() {
        int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

// False with errno set when a write fails; part of bytes may be written by then.
bool WriteAll(int fd, std::string_view bytes);

// Everything from a regular file's fd to its end in bytes, room made for
// expected bytes at once; a short read is its end, as it is for a regular
// file. False with errno set when a read fails.
bool ReadAll(int fd, std::string& bytes, std::size_t expected);

// The attributes of a file already open at hostPath, without looking it up
// again; the status it was read from goes to status when one is given.
std::optional<FileAttributes> OpenFileAttributes(int fd, const std::string& hostPath,
                                                 struct stat* status = nullptr);

// Gives to what from carries beside its bytes, st being from's status: owner
// and group where this process may set them, then the mode (a change of owner
// clears the set-id bits), then every extended attribute this process may set,
// the DOS attribute and ACLs among them. False when the mode or the DOS
// attribute did not pass, or the owner failed for another reason than a lack
// of rights; the rest is given all the same. Call it once to's content is
// written: a write by a process without CAP_FSETID clears the set-id bits.
// Where to's status is given, an owner it has already is not given again.
bool CopyOwnerModeAndAttributes(int from, int to, const struct stat& st, const struct stat* toStatus = nullptr);

// A file time as the system's time stamps take it, and back: nothing for one
// a FileTime cannot hold.
timespec ToTimespec(FileTime time);
std::optional<FileTime> FromTimespec(const timespec& time);

// The version of the file a status was read from.
FileVersion VersionOf(const struct stat& st);

// The folder that holds hostPath: "." for a bare name, "/" for one in the root.
std::string HostFolderOf(const std::string& hostPath);

// hostPath with every link, "." and ".." resolved; empty when it cannot be.
std::string RealPath(const std::string& hostPath);

}  // namespace platform
