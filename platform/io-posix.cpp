#include "platform/io-posix.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdlib.h>
#include <sys/xattr.h>

#include <vector>

namespace platform {

namespace {

constexpr char kDosAttribute[] = "user.DOSATTRIB";

// The whole value, which may grow between asking its size and reading it.
// Nothing to copy is no failure.
bool CopyAttribute(int from, int to, const char* name) {
    for (;;) {
        ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0) return errno == ENODATA;
        std::vector<char> value(static_cast<std::size_t>(size));
        ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        return ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) == 0;
    }
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ReadAll(int fd, std::string& bytes, std::size_t expected) {
    // One byte more than expected: a read that comes short of it, once the
    // expected size is in, has met the end, so a file that kept its size
    // takes one read. Short of the expected size, a read may only have been
    // cut (Linux gives at most about 2 GiB a call), so the next one tells.
    bytes.resize(expected + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() + 4096);
        ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        if (filled < bytes.size() && filled >= expected) break;
    }
    bytes.resize(filled);
    return true;
}

bool CopyOwnerModeAndAttributes(int from, int to, const struct stat& st, const struct stat* toStatus) {
    bool copied = true;
    const bool owned = toStatus && toStatus->st_uid == st.st_uid && toStatus->st_gid == st.st_gid;
    if (!owned && ::fchown(to, st.st_uid, st.st_gid) != 0) {
        copied = errno == EPERM;
        if (copied) ::fchown(to, static_cast<uid_t>(-1), st.st_gid);
    }
    copied = ::fchmod(to, st.st_mode & 07777) == 0 && copied;
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0) return copied && errno == ENOTSUP;
    if (size == 0) return copied;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0) return false;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        if (!CopyAttribute(from, to, name) && std::strcmp(name, kDosAttribute) == 0) copied = false;
    }
    return copied;
}

timespec ToTimespec(FileTime time) {
    std::chrono::nanoseconds since = time.time_since_epoch();
    std::chrono::seconds whole = std::chrono::floor<std::chrono::seconds>(since);
    return timespec{static_cast<time_t>(whole.count()), static_cast<long>((since - whole).count())};
}

std::optional<FileTime> FromTimespec(const timespec& time) {
    using std::chrono::seconds;
    constexpr auto kLimit = std::chrono::duration_cast<seconds>(FileTime::duration::max()).count() - 1;
    if (time.tv_sec > kLimit || time.tv_sec < -kLimit) return std::nullopt;
    return FileTime(std::chrono::duration_cast<FileTime::duration>(seconds(time.tv_sec) +
                                                                   std::chrono::nanoseconds(time.tv_nsec)));
}

FileVersion VersionOf(const struct stat& st) {
    // Wrapping where a time lies past what nanoseconds in 64 bits hold: only equality counts.
    auto nanoseconds = [](const timespec& time) {
        return static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(time.tv_nsec);
    };
    // The change time as well: no process can set it back, as any writer can
    // the last-write time after writing the same number of bytes in place.
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
             static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)}};
}

std::string HostFolderOf(const std::string& hostPath) {
    std::string::size_type slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string RealPath(const std::string& hostPath) {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(hostPath.c_str(), nullptr), &::free);
    return real ? std::string(real.get()) : std::string();
}

}  // namespace platform
