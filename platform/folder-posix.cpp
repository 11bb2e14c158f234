#include "platform/folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <span>
#include <utility>

#include "platform/atomic_file-posix.h"
#include "platform/errno-posix.h"
#include "platform/error.h"
#include "platform/filesystem-posix.h"
#include "platform/hinter-posix.h"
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
// read as ReadWholeFile reads it. paths() gives its host path, for telling
// an error's code, and its path: asked for only on an error.
template <typename Paths>
FileRead ReadAt(int dir, const std::string& name, Paths paths) {
    FileRead read;
    auto fail = [&](int err) {
        const auto [hostPath, path] = paths();
        read.error = std::make_exception_ptr(FileOpenError(path, WindowsCodeFromErrno(err, hostPath)));
    };
    struct stat st;
    // O_NONBLOCK so that a pipe under a file's name cannot hang the batch.
    Fd file(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        const int err = errno;
        // A file this process may not read still has a time.
        if (::fstatat(dir, name.c_str(), &st, 0) == 0) read.lastWrite = TimeOf(st);
        fail(err);
        return read;
    }
    if (::fstat(file.get(), &st) != 0) {
        fail(errno);
        return read;
    }
    // The time first, from the file open: it tells even while a writer holds it.
    read.lastWrite = TimeOf(st);
    // Readers share the file with each other, not with a writer.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
        read.error = std::make_exception_ptr(FileOpenError(paths().second, kErrorSharingViolation));
        return read;
    }
    if (!S_ISREG(st.st_mode)) {
        read.error = std::make_exception_ptr(FileOpenError(paths().second, kErrorAccessDenied));
        return read;
    }
    // Taken before the bytes, so that a write while they are read tells.
    read.version = VersionOf(st);
    if (!ReadAll(file.get(), read.bytes, static_cast<std::size_t>(st.st_size))) {
        const int err = errno;
        read.bytes.clear();
        const auto [hostPath, path] = paths();
        read.error = std::make_exception_ptr(FileReadError(path, WindowsCodeFromErrno(err, hostPath)));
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
    return ReadAt(AT_FDCWD, *host, [&] { return std::pair(*host, std::u16string(path)); });
}

namespace {

// Whether the file system folder lies on answers each open from another
// process or machine (FUSE, NFS, SMB, 9P, Ceph): one the ring made inline
// would wait there, each in turn.
bool OpensAway(int folder) {
    struct statfs fs;
    if (::fstatfs(folder, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x65735546:  // FUSE
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x01021997:  // 9P
        case 0x00C36400:  // Ceph
            return true;
        default: return false;
    }
}

}  // namespace

struct Walk::State {
    // By device, whether its folders' opens are made on kernel threads, so
    // that several wait at once; on a local disk an open made inline costs
    // less than handing it over.
    bool Aside(int folder) {
        struct stat st;
        if (::fstat(folder, &st) != 0) return false;
        auto [known, added] = aside.try_emplace(st.st_dev, false);
        if (added) known->second = OpensAway(folder);
        return known->second;
    }

    std::map<dev_t, bool> aside;
    bool tried = false;  // whether a ring was asked for
    std::optional<Ring> ring;
    // Where there is no ring, the thread that names the files ahead.
    bool hinterTried = false;
    std::unique_ptr<Hinter> hinter;
};

Walk::Walk() : state_(std::make_unique<State>()) {}

Walk::~Walk() = default;

namespace {

// An entry of a listing: where its name starts in the names, how long it is
// (a host name has at most 255 bytes), and what it is.
constexpr std::uint64_t kDirectory = 1, kHidden = 2, kSystem = 4, kReadOnly = 8, kUnreachable = 16, kMatches = 32;
constexpr unsigned kFlagBits = 8;
constexpr unsigned kSizeBits = 8;

// The names of a listing one after the other, in blocks that never move: a
// big folder's names are neither copied as they grow nor held twice.
class Names {
public:
    std::uint64_t Add(std::string_view name) {
        if (blocks_.empty() || kBlock - used_ < name.size()) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
            used_ = 0;
        }
        std::copy(name.begin(), name.end(), blocks_.back().get() + used_);
        const std::uint64_t at = (blocks_.size() - 1) * kBlock + used_;
        used_ += name.size();
        return at;
    }

    std::string_view At(std::uint64_t at, std::size_t size) const {
        return {blocks_[at / kBlock].get() + at % kBlock, size};
    }

private:
    static constexpr std::size_t kBlock = 64u << 10;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;
};

// As opendir opens a folder to list it.
Fd OpenFolder(const std::string& host) {
    return Fd(::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

struct Folder::Open {
    explicit Open(Walk::State& walk) : walk(walk) {}

    int fd() const { return dir.get(); }

    std::string_view HostNameOf(std::size_t entry) const {
        const std::uint64_t packed = entries[entry];
        return names.At(packed >> (kFlagBits + kSizeBits), (packed >> kFlagBits) & 0xFF);
    }

    Walk::State& walk;
    std::u16string folder;  // as given, for the paths of errors
    std::string host;
    Fd dir;
    Names names;
    std::deque<std::uint64_t> entries;  // where each name is, its size, its flags
    std::vector<std::string> temporaries;  // names of a killed rewrite's temporaries
    bool listed = false;                   // whether dir's listing was read
};

Folder::Folder(Walk& walk, std::u16string_view folder) : open_(std::make_unique<Open>(*walk.state_)) {
    open_->folder = folder;
    std::optional<std::string> host = HostPathForLookup(std::u16string(folder) + u"\\");
    if (!host) return;
    open_->host = *host;
    open_->dir = OpenFolder(open_->host);
}

Folder::Folder(const Folder& parent, std::size_t entry, std::u16string_view path)
    : open_(std::make_unique<Open>(parent.open_->walk)) {
    open_->folder = path;
    // Its host path is the parent's and the name: no Windows path to look up again.
    open_->host = parent.open_->host + "/" + std::string(parent.open_->HostNameOf(entry));
    open_->dir = OpenFolder(open_->host);
}

Folder::~Folder() = default;

std::optional<FolderIdentity> Folder::Identity() const {
    struct stat st;
    if (!open_->dir.valid() || ::fstat(open_->fd(), &st) != 0) return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void Folder::List(std::u16string_view mask, bool subfolders) {
    open_->names = Names();
    open_->entries.clear();
    open_->temporaries.clear();
    if (!open_->dir.valid()) return;
    // Taken again, from the first entry; a folder just opened is there.
    if (std::exchange(open_->listed, true) && ::lseek(open_->fd(), 0, SEEK_SET) != 0) return;
    ListForWalk(open_->fd(), open_->host, mask, subfolders, [&](std::string_view name, const ListedEntry* entry) {
        if (AtomicFile::IsTemporaryName(name, kTemporaryStem)) open_->temporaries.emplace_back(name);
        if (!entry) return;
        const FileAttributes& a = entry->attributes;
        const std::uint64_t flags = (a.directory ? kDirectory : 0) | (a.hidden ? kHidden : 0) |
                                    (a.system ? kSystem : 0) | (a.readOnly ? kReadOnly : 0) |
                                    (entry->unreachable ? kUnreachable : 0) | (entry->matches ? kMatches : 0);
        open_->entries.push_back(open_->names.Add(name) << (kFlagBits + kSizeBits) |
                                 std::uint64_t(name.size()) << kFlagBits | flags);
    });
}

std::size_t Folder::Count() const { return open_->entries.size(); }

std::u16string Folder::Name(std::size_t entry) const { return ProgramName(open_->HostNameOf(entry)); }

ListedEntry Folder::Entry(std::size_t entry) const {
    const std::uint64_t flags = open_->entries[entry];
    ListedEntry listed;
    listed.attributes.directory = flags & kDirectory;
    listed.attributes.hidden = flags & kHidden;
    listed.attributes.system = flags & kSystem;
    listed.attributes.readOnly = flags & kReadOnly;
    listed.unreachable = flags & kUnreachable;
    listed.matches = flags & kMatches;
    return listed;
}

void Folder::RemoveStaleTemporaries() const {
    if (open_->dir.valid() && !open_->temporaries.empty()) AtomicFile::RemoveStale(open_->fd(), open_->temporaries);
}

// A file read ahead: its status and bytes as one open of it found them, and
// how many things the batch had done that others may see when they were asked for.
struct Ahead {
    enum class Stage { kLeft, kOpening, kReading, kRead };
    std::size_t file = 0;  // which of the files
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
    State(const Folder::Open& folder, std::span<const std::uint32_t> files)
        : folder(folder), files(files), ring(folder.walk.ring) {}
    // What the kernel still makes of this folder's files writes into the
    // slots; the files named ahead are named from the folder's descriptor.
    ~State() {
        if (ring) ring->Settle();
        if (folder.walk.hinter) folder.walk.hinter->Drain();
    }

    const Folder::Open& folder;
    std::span<const std::uint32_t> files;
    std::size_t next = 0;
    // How many things the batch had done that others may see, at the last read.
    std::uint64_t seen = 0;
    // Two batches' room: one being handed over while the next is read. Made
    // with the first read through the ring: a folder of one file needs none.
    std::vector<Ahead> slots;
    std::size_t started = 0;  // the files before it are read ahead, or were
    std::size_t hinted = 0;   // the files before it are named to the kernel, or were
    bool aside = false;       // opens and closes made on kernel threads
    // The walk's: a failure drops it for the rest of the walk.
    std::optional<Ring>& ring;

    Ahead& Slot(std::size_t file) { return slots[file % slots.size()]; }

    std::string HostNameOf(std::size_t i) const { return std::string(folder.HostNameOf(files[i])); }

    FileRead ReadAtTurn(std::size_t i) const {
        const std::string name = HostNameOf(i);
        return ReadAt(folder.fd(), name,
                      [&] { return std::pair(folder.host + "/" + name, folder.folder + u"\\" + ProgramName(name)); });
    }

    // Without a ring, the files after i are named to the kernel, which reads
    // them into its cache meanwhile, some at a time, from a thread of the
    // walk's: each is still read at its turn, and finds there what it would
    // have found anyway.
    void Hint(std::size_t i) {
        Walk::State& walk = folder.walk;
        // Nothing ahead, or enough named already.
        if (i + 1 >= files.size() || hinted >= files.size() || hinted > i + kAhead / 2) return;
        if (!walk.hinter && !std::exchange(walk.hinterTried, true)) walk.hinter = Hinter::Make();
        if (!walk.hinter) return;
        const std::size_t end = std::min(files.size(), i + 1 + kAhead);
        std::vector<std::string> names;
        for (std::size_t k = std::max(hinted, i + 1); k < end; ++k) names.push_back(HostNameOf(k));
        walk.hinter->Ask(folder.fd(), std::move(names));
        hinted = end;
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
    // for the rest of the walk.
    void Start(std::size_t first) {
        const std::size_t count = std::min<std::size_t>(kAhead, files.size() - first);
        std::vector<RingCall> calls;
        for (std::size_t i = first; i < first + count; ++i) {
            Ahead& file = Slot(i);
            file.file = i;
            file.seen = seen;
            // Until its answer comes, the file is not open.
            file.fd = -1;
            file.closing = false;
            file.name = HostNameOf(i);
            file.stage = Ahead::Stage::kOpening;
            calls.push_back(RingCall::OpenAt(folder.fd(), file.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
            calls.back().tag = Tag(i, kOpenStep);
            calls.back().aside = aside;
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
            calls.back().aside = aside;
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

FolderReads::FolderReads(const Folder& folder, std::span<const std::uint32_t> files)
    : state_(std::make_unique<State>(*folder.open_, files)) {}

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
    Walk::State& walk = s.folder.walk;
    if (!walk.tried && s.files.size() - i > 1) {
        walk.tried = true;
        walk.ring = Ring::Make(4 * kAhead);
    }
    if (s.ring) {
        if (s.slots.empty()) {
            s.slots.resize(2 * kAhead);
            s.aside = walk.Aside(s.folder.fd());
        }
        Ahead& file = s.Slot(i);
        if (i >= s.started || file.file != i || file.seen != s.seen) {
            // Read again from here what was asked for before the batch was
            // last seen, once what the kernel still makes of it is done.
            s.ring->Settle();
            s.Start(i);
        }
        // The next batch on its way while this one is handed over.
        if (s.ring && s.started < s.files.size() && s.started - i <= kAhead) s.Start(s.started);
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
    if (!s.ring) s.Hint(i);
    return s.ReadAtTurn(i);
}

}  // namespace platform
