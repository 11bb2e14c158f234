#include "platform/whole_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file-posix.h"
#include "platform/errno-posix.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/io-posix.h"
#include "platform/paths-posix.h"
#include "platform/ring-posix.h"

namespace platform {

namespace {

// Holds the whole of the file open as fd against other writers, as a lock of
// lockf or fcntl (what many programs and file servers take, not flock) is
// held; false when another process holds a part of it. A file system that
// keeps no such locks holds nothing, and is not refused for it.
bool HoldRecords(int fd) {
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return true;
    return errno != EAGAIN && errno != EACCES;
}

// Whether the file open and locked as fd is still the one hostPath names,
// as expected: a writer may have put another in its place, or written to it,
// between the read and the lock.
bool IsVersion(int fd, const std::string& hostPath, const FileVersion& expected) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::stat(hostPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino && VersionOf(held) == expected;
}

// Whether syncfs reports a write its file system lost since the descriptor
// it is given was opened, as Linux does from 5.8 on.
bool SyncfsTellsOfLostWrites() {
    static const bool tells = [] {
        utsname system;
        unsigned major = 0, minor = 0;
        return ::uname(&system) == 0 && std::sscanf(system.release, "%u.%u", &major, &minor) == 2 &&
               (major > 5 || (major == 5 && minor >= 8));
    }();
    return tells;
}

// How many of the open files, from the first, are on disk. Where one file
// system holds several, one syncfs writes them all at once, and it reports a
// write any file of that file system lost since the first of them was
// opened; only then is each one's own fsync asked which (and always, on a
// kernel whose syncfs says nothing of lost writes). A file alone on its file
// system is flushed by its own fsync, which writes nothing of the others'.
// files are descriptors, each with its file system.
std::size_t FlushedFromFirst(const std::vector<std::pair<int, dev_t>>& files) {
    // Each file system, with the places of its files in files.
    std::vector<std::pair<dev_t, std::vector<std::size_t>>> devices;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const dev_t id = files[i].second;
        auto known = std::find_if(devices.begin(), devices.end(), [id](const auto& d) { return d.first == id; });
        if (known == devices.end()) {
            devices.push_back({id, {i}});
        } else {
            known->second.push_back(i);
        }
    }
    std::vector<bool> flushed(files.size(), false);
    for (const auto& [device, places] : devices) {
        const bool synced = places.size() > 1 && ::syncfs(files[places.front()].first) == 0;
        if (synced && SyncfsTellsOfLostWrites()) {
            for (std::size_t i : places) flushed[i] = true;
            continue;
        }
        for (std::size_t i : places) flushed[i] = ::fsync(files[i].first) == 0;
    }
    return static_cast<std::size_t>(std::find(flushed.begin(), flushed.end(), false) - flushed.begin());
}

}  // namespace

struct RewriteBatch::Entry {
    Entry(std::u16string_view path, std::string target, Fd original)
        : path(path),
          target(std::move(target)),
          original(std::move(original)),
          temp(HostFolderOf(this->target), kTemporaryStem) {}

    std::u16string path;  // as given, for the errors
    std::string target;   // where the content lives
    Fd original;          // held for its lock, when the file exists
    FileVersion held;     // the original's, once it was held
    AtomicFile temp;
};

// The closes of the replaced files. The last close of a file whose name was
// taken by another frees its blocks, the slowest part of a rewrite after the
// flush: it is handed to the kernel to make on a thread of its own.
struct RewriteBatch::Backend {
    static constexpr unsigned kMostInPlace = 64;
    // Made at the first commit of several files: a rewrite alone closes its
    // file itself, as it did, without setting up a ring for it.
    std::optional<Ring> ring;
    bool noRing = false;  // the system has none, or it failed
    // A file did not fit: the next commit frees the room of the files it
    // replaces before it ends, as they were freed one by one.
    bool shortOfRoom = false;

    void MakeRing() {
        if (ring || noRing) return;
        ring = Ring::Make(kMostInPlace);
        noRing = !ring;
    }

    // Adds the file to closes, to be closed aside where the ring is there
    // and the commit may; else closes it here.
    void Let(Fd file, std::vector<RingCall>& closes, bool aside) {
        if (!file.valid()) return;
        if (!ring || !aside) {
            file.Close();
            return;
        }
        closes.push_back(RingCall::Close(file.Release()));
        closes.back().aside = true;
        if (closes.size() == kMostInPlace) Send(closes);
    }
    void Send(std::vector<RingCall>& closes) {
        if (closes.empty()) return;
        // Those handed in before are done by now, and their answers make room.
        ring->Settle();
        const std::size_t taken = ring->Hand(closes);
        if (taken < closes.size()) {
            // Where the ring failed, the others are closed here.
            ring.reset();
            noRing = true;
            for (std::size_t k = taken; k < closes.size(); ++k) ::close(closes[k].fd);
        }
        closes.clear();
    }
};

RewriteBatch::RewriteBatch() : backend_(std::make_unique<Backend>()) {}
RewriteBatch::~RewriteBatch() = default;

namespace {

// An invoice held for its rewrite: where its content lives, and, when it
// exists, open and locked as the rewrite holds it, with its status.
struct Held {
    std::string host;
    std::string target;
    Fd original;
    struct stat st{};
};

// The refusals of a rewrite of path, raised before anything of it is written.
Held HoldForRewrite(std::u16string_view path, const std::optional<FileVersion>& expected) {
    Held held;
    unsigned whyNot;
    std::optional<std::string> host = HostPathForLookup(path, &whyNot);
    if (!host) throw FileCreateError(path, whyNot);
    held.host = *host;
    // The content is replaced where it lives: a link's target, in its own
    // folder, so the link stays a link.
    held.target = *host;
    struct stat linkSt;
    if (::lstat(host->c_str(), &linkSt) != 0) {
        // To be made: only on a drive that exists, not in a missing link's place.
        if (!HostPath(path, &whyNot)) throw FileCreateError(path, whyNot);
    } else if (S_ISLNK(linkSt.st_mode)) {
        held.target = RealPath(*host);
        if (held.target.empty()) throw FileCreateError(path, kErrorFileNotFound);
    }

    // Opening the file itself for writing is what Windows checks; the folder
    // letting a rename through is not enough. Held open, it also keeps the
    // lock that tells other writers and readers to wait. A folder cannot be
    // opened for writing at all.
    held.original = Fd(::open(held.target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    if (!held.original.valid()) {
        if (errno != ENOENT) throw FileCreateError(path, WindowsCodeFromErrno(errno, held.target));
        // The file read is gone: another writer took it.
        if (expected) throw FileCreateError(path, kErrorSharingViolation);
        return held;
    }
    // Root may open what Windows would refuse to write.
    std::optional<FileAttributes> attributes = OpenFileAttributes(held.original.get(), *host, &held.st);
    if (!attributes || attributes->readOnly || attributes->hidden || attributes->system || !S_ISREG(held.st.st_mode)) {
        throw FileCreateError(path, kErrorAccessDenied);
    }
    if (::flock(held.original.get(), LOCK_EX | LOCK_NB) != 0 || !HoldRecords(held.original.get())) {
        throw FileCreateError(path, kErrorSharingViolation);
    }
    // Only once it is held: no other writer of ours can change it from then on.
    if (expected && !IsVersion(held.original.get(), held.target, *expected)) {
        throw FileCreateError(path, kErrorSharingViolation);
    }
    return held;
}

}  // namespace

void CheckRewritable(std::u16string_view path, std::optional<FileVersion> expected) {
    static_cast<void>(HoldForRewrite(path, expected));
}

bool RewriteBatch::Add(std::u16string_view path, std::span<const std::string_view> pieces,
                       std::optional<FileTime> lastWrite, std::optional<FileVersion> expected) {
    Held held = HoldForRewrite(path, expected);
    const bool existed = held.original.valid();
    const std::string& target = held.target;
    const struct stat& st = held.st;
    Fd original = std::move(held.original);

    auto entry = std::make_unique<Entry>(path, target, std::move(original));
    if (existed) entry->held = VersionOf(st);
    AtomicFile& temp = entry->temp;
    if (!temp.Made()) throw FileCreateError(path, WindowsCodeFromErrno(errno, target));
    if (!temp.Write(pieces)) {
        if ((errno == ENOSPC || errno == EDQUOT) && !entries_.empty()) {
            backend_->shortOfRoom = true;
            return false;
        }
        throw FileWriteError(path, WindowsCodeFromErrno(errno, target));
    }
    // Once the content is written, since a write by a process without
    // CAP_FSETID clears the set-id bits; before the flush, so that one flush
    // puts both on disk ahead of the rename.
    if (existed) {
        // As far as it goes: the text matters more than any one attribute.
        CopyOwnerModeAndAttributes(entry->original.get(), temp.fd(), st, &temp.status());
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
    entries_.push_back(std::move(entry));
    for (std::string_view piece : pieces) bytes_ += piece.size();
    return true;
}

void RewriteBatch::Commit(const std::function<void(std::size_t i)>& placed) {
    const std::vector<std::unique_ptr<Entry>> entries = std::exchange(entries_, {});
    bytes_ = 0;
    if (entries.size() > 1) backend_->MakeRing();
    // A file alone, or a batch short of room, frees the room of the file it
    // replaces before placed hears of it, so that what placed writes (a line
    // of the log) finds it.
    const bool aside = entries.size() > 1 && !backend_->shortOfRoom;
    std::vector<RingCall> closes;
    // Whatever ends the commit, once the names in place are on disk (with
    // the room of the replaced files closed by then): the others closed.
    struct Closes {
        Backend& backend;
        std::vector<RingCall>& closes;
        ~Closes() {
            backend.Send(closes);
            backend.shortOfRoom = false;
        }
    } closing{*backend_, closes};
    std::vector<std::string> folders;  // those names were changed in
    try {
        std::vector<std::pair<int, dev_t>> temporaries;
        temporaries.reserve(entries.size());
        for (const auto& entry : entries) temporaries.emplace_back(entry->temp.fd(), entry->temp.status().st_dev);
        const std::size_t flushed = FlushedFromFirst(temporaries);
        const int flushErrno = errno;  // of the flush that failed, if one did
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Entry& entry = *entries[i];
            if (i == flushed) throw FileWriteError(entry.path, WindowsCodeFromErrno(flushErrno, entry.target));
            // The lock keeps out only writers that ask for it: one that did
            // not may have written to the file, or put another in its place,
            // since it was held. Its change is not to be replaced.
            if (entry.original.valid() && !IsVersion(entry.original.get(), entry.target, entry.held)) {
                throw FileCreateError(entry.path, kErrorSharingViolation);
            }
            if (!entry.temp.TakePlace(entry.target, true)) {
                throw FileCreateError(entry.path, WindowsCodeFromErrno(errno, entry.target));
            }
            folders.push_back(entry.temp.folder());
            backend_->Let(std::move(entry.original), closes, aside);
            if (placed) placed(i);
        }
    } catch (...) {
        // The names in place reach the disk whatever ends the commit, and the
        // first error is the one told.
        std::string failed;
        AtomicFile::FlushFolders(folders, failed);
        throw;
    }
    // Every file is in place by now, but its name may not be on disk.
    std::string failed;
    if (!AtomicFile::FlushFolders(folders, failed)) throw IoError(WindowsCodeFromErrno(errno, failed));
}

void RemoveStaleTemporaries(std::u16string_view folder) {
    std::optional<std::string> host = HostPathForLookup(std::u16string(folder) + u"\\");
    if (host) AtomicFile::RemoveStale(*host, kTemporaryStem);
}

}  // namespace platform
