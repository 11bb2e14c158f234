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
        read.error = std::make_exception_ptr(FileReadError(path, WindowsCodeFromErrno(errno, hostPath)));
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
// how many things the batch had done that others may see when they were asked for.
struct Ahead {
    enum class Stage { kLeft, kOpening, kReading, kRead };
    std::size_t file = 0;  // which of the names
    Stage stage = Stage::kLeft;
    std::string name;  // its host name, which the open reads
    int fd = -1;
    // Still open, and locked, until the ring has closed it: its turn waits
    // for that, since the check may rewrite it.
    bool closing = false;
    struct stat st;
    std::string bytes;
    std::uint64_t seen = 0;
};

// What a call in the ring is for: the file's number and the step.
enum Step : std::uint64_t { kOpenStep, kReadStep, kCloseStep };
std::uint64_t Tag(std::size_t file, Step step) { return static_cast<std::uint64_t>(file) << 2 | step; }

struct FolderReads::State {
    State(const Folder::Open& folder, const std::vector<std::u16string>& names) : folder(folder), names(names) {}

    const Folder::Open& folder;
    const std::vector<std::u16string>& names;
    std::size_t next = 0;
    // How many things the batch had done that others may see, at the last read.
    std::uint64_t seen = 0;
    bool tried = false;  // whether a ring was asked for
    // Two batches' room: one being handed over while the next is read.
    std::vector<Ahead> slots = std::vector<Ahead>(2 * kAhead);
    std::size_t started = 0;  // the files before it are read ahead, or were
    // Last, so that it goes first: what is still in the kernel writes into the slots.
    std::optional<Ring> ring;

    Ahead& Slot(std::size_t file) { return slots[file % slots.size()]; }

    FileRead ReadAtTurn(std::size_t i) const {
        const std::u16string path = folder.folder + u"\\" + names[i];
        std::optional<std::string> name = HostName(names[i]);
        if (!folder.dir.valid() || !name) return ReadFileOnce(path);
        return ReadAt(folder.dir.get(), *name, folder.host + "/" + *name, path);
    }

    // Takes the ring's answers until done() holds; false when the ring fails.
    template <typename Done>
    bool TakeUntil(Done done) {
        while (!done()) {
            std::optional<std::pair<std::uint64_t, int>> answer = ring->Take();
            if (!answer) return false;
            Ahead& file = Slot(static_cast<std::size_t>(answer->first >> 2));
            const int result = answer->second;
            switch (static_cast<Step>(answer->first & 3)) {
                case kOpenStep:
                    file.fd = result;
                    file.stage = result >= 0 ? Ahead::Stage::kOpening : Ahead::Stage::kLeft;
                    break;
                case kReadStep:
                    file.stage = result >= 0 && static_cast<std::size_t>(result) == file.bytes.size() - 1
                                     ? Ahead::Stage::kRead
                                     : Ahead::Stage::kLeft;
                    file.bytes.resize(file.stage == Ahead::Stage::kRead ? file.bytes.size() - 1 : 0);
                    break;
                case kCloseStep: file.closing = false; break;
            }
        }
        return true;
    }

    // Opens the files from first on together, takes the status of each and
    // locks it as ReadAt does, then hands their reads and closes to the
    // kernel, which makes them while the files before are handed over. (A
    // status in the ring would wait for a kernel thread.) A file that does
    // not go as planned is read at its turn; a ring that fails is given up
    // for the rest of the folder.
    void Start(std::size_t first) {
        const std::size_t count = std::min<std::size_t>(kAhead, names.size() - first);
        std::vector<RingCall> calls;
        for (std::size_t i = first; i < first + count; ++i) {
            Ahead& file = Slot(i);
            file.file = i;
            file.seen = seen;
            file.fd = -1;
            file.closing = false;
            file.stage = Ahead::Stage::kLeft;
            std::optional<std::string> name = HostName(names[i]);
            if (!name) continue;
            file.name = std::move(*name);
            file.stage = Ahead::Stage::kOpening;
            calls.push_back(RingCall::OpenAt(folder.dir.get(), file.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
            calls.back().tag = Tag(i, kOpenStep);
            // Until its answer comes, the file is not open.
            file.fd = -1;
        }
        started = first + count;
        const std::size_t opening = calls.size();
        bool ok = ring->Hand(calls) == opening;
        // Each open answered, or never to be.
        ok = TakeUntil([&] {
                 for (std::size_t i = first; i < first + count; ++i) {
                     if (Slot(i).stage == Ahead::Stage::kOpening && Slot(i).fd < 0) return false;
                 }
                 return true;
             }) && ok;
        calls.clear();
        std::size_t room = kAheadBytes / 2;
        for (std::size_t i = first; i < first + count; ++i) {
            Ahead& file = Slot(i);
            if (file.stage != Ahead::Stage::kOpening || file.fd < 0) continue;
            Fd open(std::exchange(file.fd, -1));
            file.stage = Ahead::Stage::kLeft;
            // The lock, which another writer of ours would refuse, lasts
            // until the ring closes the file.
            if (!ok || ::fstat(open.get(), &file.st) != 0 || !S_ISREG(file.st.st_mode) ||
                static_cast<std::uint64_t>(file.st.st_size) >= room || ::flock(open.get(), LOCK_SH | LOCK_NB) != 0) {
                continue;
            }
            // One byte more, so that a file grown since its status tells.
            const std::size_t size = static_cast<std::size_t>(file.st.st_size);
            room -= size + 1;
            file.bytes.resize(size + 1);
            file.stage = Ahead::Stage::kReading;
            calls.push_back(RingCall::Read(open.get(), file.bytes.data(), static_cast<unsigned>(size + 1)));
            calls.back().next = RingCall::Next::kAlways;
            calls.back().tag = Tag(i, kReadStep);
            calls.push_back(RingCall::Close(open.Release()));
            calls.back().tag = Tag(i, kCloseStep);
            file.closing = true;
        }
        const std::size_t taken = ok ? ring->Hand(calls) : 0;
        if (taken == calls.size()) return;
        // Those not taken: the file is read at its turn, and closed here once
        // whatever the kernel took of it is done.
        ring->Settle();
        for (std::size_t k = taken; k < calls.size(); ++k) {
            if (calls[k].kind == RingCall::Kind::kClose) {
                ::close(calls[k].fd);
                Slot(static_cast<std::size_t>(calls[k].tag >> 2)).closing = false;
            }
            if (calls[k].kind == RingCall::Kind::kRead) Slot(static_cast<std::size_t>(calls[k].tag >> 2)).stage = Ahead::Stage::kLeft;
        }
        ring.reset();
    }
};

FolderReads::FolderReads(const Folder& folder, const std::vector<std::u16string>& names)
    : state_(std::make_unique<State>(*folder.open_, names)) {}

FolderReads::~FolderReads() = default;

void FolderReads::Pass() {
    State& s = *state_;
    const std::size_t i = s.next++;
    if (!s.ring || i >= s.started) return;
    // What the kernel still makes of it writes into its slot.
    Ahead& file = s.Slot(i);
    if (!s.TakeUntil([&] { return file.stage != Ahead::Stage::kReading && !file.closing; })) s.ring.reset();
    file.stage = Ahead::Stage::kLeft;
}

FileRead FolderReads::Next(std::uint64_t visible) {
    State& s = *state_;
    const std::size_t i = s.next++;
    s.seen = visible;
    // Made at the first read, so that a walk that reads nothing, or a folder
    // of one file, has no ring to set up; nothing to be ahead of then.
    if (!s.tried && s.folder.dir.valid() && s.names.size() - i > 1) {
        s.tried = true;
        s.ring = Ring::Make(4 * kAhead);
    }
    if (s.ring) {
        Ahead& file = s.Slot(i);
        if (i >= s.started || file.file != i || file.seen != s.seen) {
            // Read again from here what was asked for before the batch was
            // last seen, once what the kernel still makes of it is done.
            s.ring->Settle();
            s.Start(i);
        }
        // The next batch on its way while this one is handed over.
        if (s.ring && s.started < s.names.size() && s.started - i <= kAhead) s.Start(s.started);
        if (s.ring && !s.TakeUntil([&] { return file.stage != Ahead::Stage::kReading && !file.closing; })) {
            s.ring.reset();
        }
        if (file.file == i && file.stage == Ahead::Stage::kRead && file.seen == s.seen) {
            FileRead read;
            read.lastWrite = TimeOf(file.st);
            read.version = VersionOf(file.st);
            read.bytes = std::move(file.bytes);
            file.stage = Ahead::Stage::kLeft;
            return read;
        }
    }
    return s.ReadAtTurn(i);
}

}  // namespace platform
