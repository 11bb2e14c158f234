#include "platform/folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/errno-posix.h"
#include "platform/error.h"
#include "platform/filesystem-posix.h"
#include "platform/io-posix.h"
#include "platform/paths-posix.h"
#include "platform/ring-posix.h"
#include "platform/unicode.h"

namespace platform {

namespace {

// Files opened and read together, and the most bytes read ahead at once: a
// file that would take more waits for its turn.
constexpr unsigned kAhead = 32;
constexpr std::size_t kAheadBytes = 4u << 20;

// The time as a read of the file's time would give it: none for a folder.
std::optional<FileTime> TimeOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return FromTimespec(st.st_mtim);
}

// The file name in the folder open as dir (AT_FDCWD for a whole host path),
// read as ReadWholeFile reads it; hostPath only for telling an error's code.
FileRead ReadAt(int dir, const std::string& name, const std::string& hostPath, std::u16string_view path) {
    FileRead read;
    auto fail = [&](unsigned code) { read.error = std::make_exception_ptr(FileOpenError(path, code)); };
    struct stat st;
    // O_NONBLOCK so that a pipe under a file's name cannot hang the batch.
    Fd file(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        const int err = errno;
        // A file this process may not read still has a time.
        if (::fstatat(dir, name.c_str(), &st, 0) == 0) read.lastWrite = TimeOf(st);
        fail(WindowsCodeFromErrno(err, hostPath));
        return read;
    }
    if (::fstat(file.get(), &st) != 0) {
        fail(WindowsCodeFromErrno(errno, hostPath));
        return read;
    }
    // The time first, from the file open: it tells even while a writer holds it.
    read.lastWrite = TimeOf(st);
    // Readers share the file with each other, not with a writer.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
        fail(kErrorSharingViolation);
        return read;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(kErrorAccessDenied);
        return read;
    }
    // Taken before the bytes, so that a write while they are read tells.
    read.version = VersionOf(st);
    if (!ReadAll(file.get(), read.bytes, static_cast<std::size_t>(st.st_size))) {
        read.bytes.clear();
        read.error = std::make_exception_ptr(Error(u"Stream read error"));
    }
    return read;
}

}  // namespace

FileRead ReadFileOnce(std::u16string_view path) {
    unsigned whyNot = 0;
    std::optional<std::string> host = HostPathForLookup(path, &whyNot);
    if (!host) {
        FileRead read;
        read.error = std::make_exception_ptr(FileOpenError(path, whyNot));
        return read;
    }
    return ReadAt(AT_FDCWD, *host, *host, path);
}

struct Folder::Open {
    std::u16string folder;  // as given, for the paths of errors
    std::string host;
    Fd dir;
};

Folder::Folder(std::u16string_view folder) : open_(std::make_unique<Open>()) {
    open_->folder = folder;
    std::optional<std::string> host = HostPathForLookup(std::u16string(folder) + u"\\");
    if (!host) return;
    open_->host = *host;
    open_->dir = Fd(::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Folder::~Folder() = default;

std::vector<FolderEntry> Folder::List(std::u16string_view mask) const {
    if (!open_->dir.valid()) return {};
    // A copy of the descriptor, not a new open through ".": a folder that may
    // be read but not searched still lists its names.
    const int listing = ::fcntl(open_->dir.get(), F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return {};
    DirHandle dir(::fdopendir(listing));
    if (!dir) {
        ::close(listing);
        return {};
    }
    // The copy shares its place in the listing with the folder held.
    ::rewinddir(dir.get());
    return ListEntries(std::move(dir), open_->host, mask, true);
}

// A file read ahead: its status and bytes as one open of it found them, and
// how often the batch had been seen by then.
struct Ahead {
    std::string name;  // its host name, which the open reads
    struct stat st;
    std::string bytes;
    bool whole = false;  // read whole; else read at its turn
    std::uint64_t seen = 0;
};

struct FolderReads::State {
    State(const Folder::Open& folder, std::vector<std::u16string> names) : folder(folder), names(std::move(names)) {}

    const Folder::Open& folder;
    std::vector<std::u16string> names;
    std::size_t next = 0;
    std::uint64_t seen = 0;
    std::optional<Ring> ring;
    std::vector<Ahead> ahead;  // the files from aheadFrom on
    std::size_t aheadFrom = 0;

    FileRead ReadAtTurn(std::size_t i) const {
        const std::u16string path = folder.folder + u"\\" + names[i];
        std::optional<std::string> name = HostName(names[i]);
        if (!folder.dir.valid() || !name) return ReadFileOnce(path);
        return ReadAt(folder.dir.get(), *name, folder.host + "/" + *name, path);
    }

    // Opens the files from first on together, takes the status of each and
    // locks it as ReadAt does, then reads and closes them together. (A
    // status in the ring would wait for a kernel thread.) Whatever does not
    // go as planned leaves a file to be read at its turn, and a ring that
    // fails is given up for the rest of the folder.
    void ReadAhead(std::size_t first) {
        ahead.clear();
        aheadFrom = first;
        ahead.resize(std::min<std::size_t>(kAhead, names.size() - first));
        std::vector<RingCall> calls;
        std::vector<std::size_t> of;  // the file of each call
        for (std::size_t i = 0; i < ahead.size(); ++i) {
            ahead[i].seen = seen;
            std::optional<std::string> name = HostName(names[first + i]);
            if (!name) continue;
            ahead[i].name = std::move(*name);
            calls.push_back(RingCall::OpenAt(folder.dir.get(), ahead[i].name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
            of.push_back(i);
        }
        std::vector<int> results;
        bool ok = ring->Run(calls, results);
        std::vector<Fd> files(ahead.size());
        for (std::size_t k = 0; k < calls.size(); ++k) {
            if (results[k] >= 0) files[of[k]] = Fd(results[k]);
        }
        calls.clear();
        of.clear();
        std::size_t room = kAheadBytes;
        for (std::size_t i = 0; ok && i < ahead.size(); ++i) {
            Ahead& file = ahead[i];
            const int fd = files[i].get();
            // The lock, which another writer of ours would refuse, lasts
            // until the ring closes the file.
            if (fd < 0 || ::fstat(fd, &file.st) != 0 || !S_ISREG(file.st.st_mode) ||
                static_cast<std::uint64_t>(file.st.st_size) >= room || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
                continue;
            }
            // One byte more, so that a file grown since its status tells.
            const std::size_t size = static_cast<std::size_t>(file.st.st_size);
            room -= size + 1;
            file.bytes.resize(size + 1);
            calls.push_back(RingCall::Read(fd, file.bytes.data(), static_cast<unsigned>(size + 1)));
            calls.back().next = RingCall::Next::kAlways;
            calls.push_back(RingCall::Close(files[i].Release()));
            of.push_back(i);
        }
        ok = ok && ring->Run(calls, results);
        for (std::size_t k = 0; k < calls.size(); k += 2) {
            Ahead& file = ahead[of[k / 2]];
            file.whole = results[k] >= 0 && static_cast<std::size_t>(results[k]) == file.bytes.size() - 1;
            file.bytes.resize(file.whole ? file.bytes.size() - 1 : 0);
            // A close the ring never took is this process's to make.
            if (results[k + 1] == -ECANCELED) ::close(calls[k + 1].fd);
        }
        if (!ok) ring.reset();
    }
};

FolderReads::FolderReads(const Folder& folder, std::vector<std::u16string> names, Mode mode)
    : state_(std::make_unique<State>(*folder.open_, std::move(names))) {
    // Nothing to be ahead of with one file.
    if (mode == Mode::kAhead && folder.open_->dir.valid() && state_->names.size() > 1) {
        state_->ring = Ring::Make(2 * kAhead);
    }
}

FolderReads::~FolderReads() = default;

std::size_t FolderReads::Size() const { return state_->names.size(); }

bool FolderReads::ReadsAhead() const { return state_->ring.has_value(); }

void FolderReads::Seen() { ++state_->seen; }

FileRead FolderReads::Next() {
    State& s = *state_;
    const std::size_t i = s.next++;
    auto ahead = [&]() -> Ahead* {
        return i >= s.aheadFrom && i < s.aheadFrom + s.ahead.size() ? &s.ahead[i - s.aheadFrom] : nullptr;
    };
    // Read again from here what was read before the batch was last seen.
    if (s.ring && (!ahead() || ahead()->seen != s.seen)) s.ReadAhead(i);
    if (Ahead* file = ahead(); file && file->whole && file->seen == s.seen) {
        FileRead read;
        read.lastWrite = TimeOf(file->st);
        read.version = VersionOf(file->st);
        read.bytes = std::move(file->bytes);
        return read;
    }
    return s.ReadAtTurn(i);
}

}  // namespace platform
