#include "platform/filesystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/io-posix.h"
#include "platform/errno-posix.h"
#include "platform/filesystem-posix.h"
#include "platform/error.h"
#include "platform/file_mask.h"
#include "platform/number_text.h"
#include "platform/paths-posix.h"
#include "platform/unicode.h"

namespace platform {

namespace {

constexpr unsigned kDosReadOnly = 0x1;
constexpr unsigned kDosHidden = 0x2;
constexpr unsigned kDosSystem = 0x4;

// The attribute's text begins "0x" and hex digits; whatever follows (newer
// servers add a binary record) is not ours to read.
// get reads the attribute into a buffer, as getxattr or fgetxattr do.
template <typename Get>
unsigned DosAttributes(Get get) {
    std::string value(256, '\0');
    ssize_t size = get(value.data(), value.size());
    if (size < 0 && errno == ERANGE) {
        size = get(nullptr, 0);
        if (size > 0) {
            value.resize(static_cast<std::size_t>(size));
            size = get(value.data(), value.size());
        }
    }
    if (size < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return 0;
    unsigned attributes = 0;
    for (ssize_t i = 2; i < size && i < 10; ++i) {
        int digit = HexDigit(static_cast<unsigned char>(value[i]));
        if (digit < 0) break;
        attributes = attributes * 16 + static_cast<unsigned>(digit);
    }
    return attributes;
}

// getxattrat(2), Linux 6.13 on, has no C library wrapper yet, nor a name in
// older headers; it has one number on every architecture, and its argument
// block is the kernel's.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};
std::atomic<bool> getXattrAtMissing{false};

// The answer of an attribute's read for a file that has none.
bool Absent(int error) { return error == ENODATA || error == EOPNOTSUPP; }

// The entry name of the folder open as dir, looked up from there rather than
// along the whole path again where the kernel can. Any answer but the
// attribute, its absence or a short buffer is asked again by the path: an
// older kernel says ENOSYS, a container's syscall filter EPERM. A file
// system that keeps no such attributes at all (sshfs, some shares) says so
// once the name was found, which is the attribute's absence too. What made
// the last read fail, but for the attribute's absence, goes to failed (0
// for nothing).
unsigned DosAttributesAt(int dir, const char* name, const std::string& hostPath, int& failed) {
    failed = 0;
    if (!getXattrAtMissing.load(std::memory_order_relaxed)) {
        unsigned attributes = DosAttributes([&](char* value, std::size_t size) -> ssize_t {
            XattrArgs args{reinterpret_cast<std::uintptr_t>(value), static_cast<std::uint32_t>(size), 0};
            long got = ::syscall(SYS_getxattrat, dir, name, 0, "user.DOSATTRIB", &args, sizeof args);
            if (got < 0 && !Absent(errno) && errno != ERANGE) failed = errno;
            return got;
        });
        if (failed == 0) return attributes;
        if (failed == ENOSYS || failed == EPERM) getXattrAtMissing = true;
        failed = 0;
    }
    return DosAttributes([&](char* value, std::size_t size) {
        const ssize_t got = ::getxattr(hostPath.c_str(), "user.DOSATTRIB", value, size);
        if (got < 0 && !Absent(errno) && errno != ERANGE) failed = errno;
        return got;
    });
}

FileAttributes FromStatus(const struct stat& st, unsigned dos, std::string_view name) {
    FileAttributes attributes;
    attributes.directory = S_ISDIR(st.st_mode);
    attributes.hidden = (!name.empty() && name.front() == '.') || (dos & kDosHidden);
    attributes.system = dos & kDosSystem;
    attributes.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || (dos & kDosReadOnly);
    return attributes;
}


std::string_view BaseName(const std::string& hostPath) {
    std::string::size_type slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? std::string_view(hostPath)
                                      : std::string_view(hostPath).substr(slash + 1);
}

// The attributes of an entry of the listing dir, which lives at hostFolder;
// nothing for a link whose target is gone, which is no entry. Where
// trustTypes holds, one the listing types as a regular file or a folder is
// not looked up: its read-only attribute is the DOS attribute's alone. It
// holds only in a folder that may be searched: where it is not known yet,
// the DOS attribute's look-up through the folder tells, or, where that is
// refused (which may be the entry's own doing), the folder is asked.
// unreachable is set for one whose status cannot be read.
std::optional<FileAttributes> EntryAttributes(int dir, const dirent64& entry, const std::string& hostFolder,
                                              std::optional<bool>& trustTypes, bool& unreachable) {
    const std::string_view raw = entry.d_name;
    const std::string hostPath = hostFolder + "/" + std::string(raw);
    struct stat st{};
    int failed = 0;
    if (trustTypes != false && (entry.d_type == DT_REG || entry.d_type == DT_DIR)) {
        const unsigned dos = DosAttributesAt(dir, entry.d_name, hostPath, failed);
        if (!trustTypes) trustTypes = failed == 0 || ::faccessat(dir, ".", X_OK, AT_EACCESS) == 0;
        if (*trustTypes) {
            // Writable as far as the mode goes.
            st.st_mode = (entry.d_type == DT_REG ? S_IFREG : S_IFDIR) | S_IWUSR;
            return FromStatus(st, dos, raw);
        }
    }
    if (::fstatat(dir, entry.d_name, &st, 0) != 0) {
        // Looked up from the folder already open, not along the whole path
        // again. A link whose target is gone is no entry; any other
        // failure is one that cannot be used.
        if (errno == ENOENT || errno == ELOOP) return std::nullopt;
        unreachable = true;
        FileAttributes known;
        known.hidden = raw.front() == '.';
        return known;
    }
    return FromStatus(st, DosAttributesAt(dir, entry.d_name, hostPath, failed), raw);
}

std::vector<FolderEntry> ListEntries(DirHandle dir, const std::string& hostFolder, std::u16string_view mask) {
    std::vector<FolderEntry> entries;
    if (!dir) return entries;
    while (const dirent64* entry = ::readdir64(dir.get())) {
        std::string_view raw = entry->d_name;
        if (raw == "." || raw == "..") continue;
        std::u16string name = ProgramName(raw);
        // The name is asked first: reading the attributes costs a look-up.
        if (!MatchesMask(name, mask)) continue;
        bool unreachable = false;
        std::optional<bool> trustTypes = false;
        if (std::optional<FileAttributes> attributes =
                EntryAttributes(::dirfd(dir.get()), *entry, hostFolder, trustTypes, unreachable)) {
            entries.push_back({std::move(name), *attributes, unreachable});
        }
    }
    return entries;
}

}  // namespace

void ListForWalk(int dir, const std::string& hostFolder, std::u16string_view mask, bool subfolders,
                 const std::function<void(std::string_view, const ListedEntry*)>& take) {
    // Names alone can be listed in a folder that may not be searched, where
    // no entry can be reached: only there are the types not enough.
    std::optional<bool> trustTypes;
    // The kernel's records read straight, without a DIR's own status read.
    alignas(dirent64) char buffer[32u << 10];
    for (;;) {
        const ssize_t got = ::getdents64(dir, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto& entry = *reinterpret_cast<const dirent64*>(buffer + at);
            at += entry.d_reclen;
            const std::string_view raw = entry.d_name;
            if (raw == "." || raw == "..") continue;
            ListedEntry listed;
            // The name is asked first: reading the attributes costs a look-up.
            listed.matches = MatchesMask(ProgramName(raw), mask);
            const bool mayBeFolder = entry.d_type == DT_DIR || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
            std::optional<FileAttributes> attributes;
            if (listed.matches || (subfolders && mayBeFolder)) {
                attributes = EntryAttributes(dir, entry, hostFolder, trustTypes, listed.unreachable);
            }
            if (attributes && (listed.matches || attributes->directory)) {
                listed.attributes = *attributes;
                take(raw, &listed);
            } else {
                take(raw, nullptr);
            }
        }
    }
}

std::optional<FileAttributes> OpenFileAttributes(int fd, const std::string& hostPath, struct stat* status) {
    struct stat own;
    struct stat& st = status ? *status : own;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    unsigned dos = DosAttributes([fd](char* value, std::size_t size) {
        return ::fgetxattr(fd, "user.DOSATTRIB", value, size);
    });
    return FromStatus(st, dos, BaseName(hostPath));
}

std::vector<FolderEntry> FindFiles(std::u16string_view pattern) {
    std::u16string_view folder = u".";
    std::u16string_view mask = pattern;
    std::u16string_view::size_type slash = pattern.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos) {
        // A separator in front is the root, not an empty folder name.
        folder = pattern.substr(0, slash == 0 ? 1 : slash);
        mask = pattern.substr(slash + 1);
    } else if (pattern.size() >= 2 && pattern[1] == u':') {
        folder = pattern.substr(0, 2);
        mask = pattern.substr(2);
    }
    std::optional<std::string> host = HostPathForLookup(folder);
    if (!host) return {};
    return ListEntries(OpenDir(*host), *host, mask);
}

std::optional<unsigned> FolderListingError(std::u16string_view folder) {
    unsigned whyNot = 0;
    std::optional<std::string> host = HostPathForLookup(std::u16string(folder) + u"\\", &whyNot);
    if (!host) return whyNot;
    if (OpenDir(*host)) return std::nullopt;
    const int err = errno;
    // What Windows says for folder\*: the folder itself missing is a path not
    // found, a file in its place no folder.
    if (err == ENOENT) return kErrorPathNotFound;
    struct stat st;
    if (err == ENOTDIR && ::stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return kErrorDirectory;
    return WindowsCodeFromErrno(err, *host);
}

std::optional<FolderIdentity> IdentityOf(std::u16string_view folder) {
    std::optional<std::string> host = HostPathForLookup(std::u16string(folder) + u"\\");
    struct stat st;
    if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool DirectoryExists(std::u16string_view path) {
    std::optional<std::string> host = HostPathForLookup(path);
    struct stat st;
    return host && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(std::u16string_view path) {
    std::optional<std::string> host = HostPath(path);
    return host && ::mkdir(host->c_str(), 0777) == 0;
}

bool EnterableFolderAt(std::u16string_view path) {
    std::optional<std::string> host = HostPathForLookup(path);
    struct stat st;
    if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::access(host->c_str(), X_OK) != 0) throw IoError(WindowsCodeFromErrno(errno, *host), path);
    return true;
}

std::optional<std::uint64_t> FreeBytes(std::u16string_view folder) {
    std::optional<std::string> host = HostPathForLookup(folder);
    struct statvfs fs;
    if (!host || ::statvfs(host->c_str(), &fs) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

}  // namespace platform
