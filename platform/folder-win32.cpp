#include "platform/folder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file_mask.h"
#include "platform/handle-win32.h"

namespace platform {

namespace {

std::optional<FileTime> TimeOf(DWORD attributes, const FILETIME& time) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return FromFiletime(time);
}

// A file that cannot be opened to read (another process holds it, it may not
// be read) still has a time in its folder entry.
std::optional<FileTime> EntryTime(const std::wstring& name) {
    WIN32_FILE_ATTRIBUTE_DATA entry;
    if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &entry)) return std::nullopt;
    return TimeOf(entry.dwFileAttributes, entry.ftLastWriteTime);
}

// name read as ReadWholeFile reads it. The device test asks the volume, which
// a share answers over the network; a name from a folder's listing is only
// asked where the file tells no facts or no size, as every device does. A
// file bigger than most is not read: nothing then.
std::optional<FileRead> ReadNamed(const std::wstring& name, std::u16string_view path, bool listed,
                                  std::uint64_t most) {
    FileRead read;
    auto fail = [&](unsigned code) { read.error = std::make_exception_ptr(FileOpenError(path, code)); };
    // Readers share the file with each other, not with a writer; one that
    // holds it a moment without sharing it (a scanner) is waited for.
    Handle file = OpenWhileHeld(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.valid()) {
        const DWORD err = ::GetLastError();
        read.lastWrite = EntryTime(name);
        fail(err);
        return read;
    }
    // The time, the size and the version of the one file open.
    const std::optional<FileFacts> facts = FactsOf(file.get());
    if (!facts) {
        const DWORD err = ::GetLastError();
        fail(IsDevice(file.get()) ? static_cast<DWORD>(kErrorAccessDenied) : err);
        return read;
    }
    read.lastWrite = TimeOf(facts->attributes, facts->lastWrite);
    if ((facts->attributes & FILE_ATTRIBUTE_DIRECTORY) || ((!listed || facts->size == 0) && IsDevice(file.get()))) {
        fail(kErrorAccessDenied);
        return read;
    }
    read.version = VersionOf(*facts);
    const std::uint64_t size = facts->size;
    if (size > most) return std::nullopt;
    // One byte more than the size, so that the read that finds the end needs
    // no room of its own.
    read.bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == read.bytes.size()) read.bytes.resize(read.bytes.size() * 2);
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(read.bytes.size() - filled, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file.get(), read.bytes.data() + filled, chunk, &got, nullptr)) {
            read.bytes.clear();
            read.error = std::make_exception_ptr(FileReadError(path, ::GetLastError()));
            return read;
        }
        filled += got;
        // The size read whole and short of the byte more, the read met the
        // end: asking again would only be told so.
        if (got == 0 || (got < chunk && filled >= size)) break;
    }
    read.bytes.resize(filled);
    return read;
}

FileRead ReadNamed(const std::wstring& name, std::u16string_view path, bool listed) {
    return *ReadNamed(name, path, listed, UINT64_MAX);
}

}  // namespace

FileRead ReadFileOnce(std::u16string_view path) { return ReadNamed(WidePath(path), path, false); }

namespace {

// Files read ahead together, by as many threads, and the biggest one read
// ahead: a bigger file waits for its turn. Opened one at a time, each file
// would pay in full for what a scanner or a share adds to its open.
constexpr std::size_t kAhead = 32;
constexpr unsigned kReaders = 8;
constexpr std::uint64_t kAheadBytes = 256u << 10;

// A read at its turn this long waited for something: on a local disk a read
// costs a fraction of it, and threads would only add their own cost, while a
// scanner's first look or a share's round trips cost more. Once most reads
// of a span are slow, or one waited very long, the walk reads ahead; a stall
// of a few reads (the machine busy a moment) is not enough.
constexpr std::chrono::steady_clock::duration kSlowRead = std::chrono::milliseconds(1);
constexpr std::chrono::steady_clock::duration kStalledRead = std::chrono::milliseconds(50);
constexpr unsigned kPacedReads = 16;
constexpr unsigned kSlowReadsToReadAhead = 8;

}  // namespace

// A file read ahead: the read as one open of it found it, and how many
// things the batch had done that others may see when it was asked for.
struct Ahead {
    std::size_t file = SIZE_MAX;
    std::uint64_t seen = 0;
    bool whole = false;
    FileRead read;
};

// The threads that read files ahead, started once files read at their turns
// came slowly, and kept for the rest of the walk. The system's own lock and
// conditions: those of the C++ library wait through Wine's server, these as
// the kernel's.
struct Walk::State {
    struct Asked {
        std::wstring name;
        std::u16string path;
        Ahead* into;
    };

    ~State() {
        ::AcquireSRWLockExclusive(&lock);
        stop = true;
        ::ReleaseSRWLockExclusive(&lock);
        ::WakeAllConditionVariable(&asked);
        for (std::thread& reader : readers) reader.join();
    }

    // A file read at its turn, and whether that was slow.
    FileRead ReadAtTurn(const std::wstring& name, std::u16string_view path) {
        const Clock& clock = CurrentClock();
        const auto start = clock.Steady();
        FileRead read = ReadNamed(name, path, true);
        const auto took = clock.Steady() - start;
        slowReads += took >= kSlowRead;
        slow = slow || took >= kStalledRead || slowReads >= kSlowReadsToReadAhead;
        if (++pacedReads == kPacedReads) pacedReads = slowReads = 0;
        return read;
    }

    // Whether files are read ahead: they came slowly, and there are readers,
    // started now if need be.
    bool Ready() {
        if (!slow) return false;
        if (tried) return !readers.empty();
        tried = true;
        try {
            for (unsigned k = 0; k < kReaders; ++k) readers.emplace_back([this] { Reader(); });
        } catch (const std::system_error&) {
            // Fewer readers, or none: the files are read at their turns.
        }
        return !readers.empty();
    }

    // Each file of all read into its place, and all of them done.
    void ReadAll(std::vector<Asked> all) {
        ::AcquireSRWLockExclusive(&lock);
        for (Asked& one : all) waiting.push_back(std::move(one));
        ::WakeAllConditionVariable(&asked);
        while (reading != 0 || !waiting.empty()) ::SleepConditionVariableSRW(&done, &lock, INFINITE, 0);
        ::ReleaseSRWLockExclusive(&lock);
    }

    void Reader() {
        ::AcquireSRWLockExclusive(&lock);
        for (;;) {
            while (!stop && waiting.empty()) ::SleepConditionVariableSRW(&asked, &lock, INFINITE, 0);
            if (stop) break;
            const Asked one = std::move(waiting.front());
            waiting.pop_front();
            ++reading;
            ::ReleaseSRWLockExclusive(&lock);
            std::optional<FileRead> got;
            try {
                got = ReadNamed(one.name, one.path, true, kAheadBytes);
            } catch (...) {
                // Whatever it was, the read at the file's turn meets it again.
            }
            // Only a whole read is handed over; anything else is read again
            // at its turn, as it would have gone then.
            one.into->whole = got && !got->error;
            if (one.into->whole) one.into->read = std::move(*got);
            ::AcquireSRWLockExclusive(&lock);
            if (--reading == 0 && waiting.empty()) ::WakeConditionVariable(&done);
        }
        ::ReleaseSRWLockExclusive(&lock);
    }

    // Kept by the walk's own thread alone.
    unsigned pacedReads = 0;  // reads at their turns in this span,
    unsigned slowReads = 0;   // and how many of them were slow
    bool slow = false;
    bool tried = false;
    std::vector<std::thread> readers;
    SRWLOCK lock = SRWLOCK_INIT;  // over the four below
    CONDITION_VARIABLE asked = CONDITION_VARIABLE_INIT, done = CONDITION_VARIABLE_INIT;
    std::deque<Asked> waiting;  // files asked for, not yet taken by a reader
    unsigned reading = 0;
    bool stop = false;
};

Walk::Walk() : state_(std::make_unique<State>()) {}

Walk::~Walk() = default;

// Win32 opens nothing relative to a folder: the folder is held as the part
// of the path every file's name follows, worked out once.
struct Folder::Open {
    explicit Open(Walk::State& walk) : walk(walk) {}

    Walk::State& walk;
    std::u16string folder;
    std::wstring prefix;
    std::vector<FolderEntry> entries;
    std::vector<bool> matches;
};

Folder::Folder(Walk& walk, std::u16string_view folder) : open_(std::make_unique<Open>(*walk.state_)) {
    open_->folder = folder;
    open_->prefix = Wide(folder) + L"\\";
}

Folder::Folder(const Folder& parent, std::size_t, std::u16string_view path)
    : open_(std::make_unique<Open>(parent.open_->walk)) {
    open_->folder = path;
    open_->prefix = Wide(path) + L"\\";
}

Folder::~Folder() = default;

std::optional<FolderIdentity> Folder::Identity() const {
    if (FolderListingError(open_->folder)) return std::nullopt;
    return IdentityOf(open_->folder);
}

void Folder::List(std::u16string_view mask, bool subfolders) {
    open_->entries.clear();
    open_->matches.clear();
    for (FolderEntry& entry : FindFiles(open_->folder + u"\\*.*")) {
        const bool matches = MatchesMask(entry.name, mask);
        if (!matches && !(subfolders && entry.attributes.directory)) continue;
        open_->entries.push_back(std::move(entry));
        open_->matches.push_back(matches);
    }
}

std::size_t Folder::Count() const { return open_->entries.size(); }

std::u16string Folder::Name(std::size_t entry) const { return open_->entries[entry].name; }

ListedEntry Folder::Entry(std::size_t entry) const {
    const FolderEntry& listed = open_->entries[entry];
    return {listed.attributes, listed.unreachable, open_->matches[entry]};
}

void Folder::RemoveStaleTemporaries() const { platform::RemoveStaleTemporaries(open_->folder); }

// The files ahead are read together, and all of them are done before the
// batch has the first: between two turns nothing of the batch's reads holds a
// file, which Windows would refuse another program to change or remove.
struct FolderReads::State {
    const Folder::Open& folder;
    std::span<const std::uint32_t> files;
    std::size_t next = 0;     // the file whose turn comes next
    std::size_t started = 0;  // reads ahead asked for up to here
    std::array<Ahead, kAhead> ahead{};

    const std::u16string& NameOf(std::size_t i) const { return folder.entries[files[i]].name; }
    std::wstring SystemNameOf(std::size_t i) const { return SystemPath(folder.prefix + Wide(NameOf(i))); }
    std::u16string PathOf(std::size_t i) const { return folder.folder + u"\\" + NameOf(i); }
    Ahead& Slot(std::size_t i) { return ahead[i % kAhead]; }

    // Reads the files from first on, as many as there are slots, the batch's
    // count being seen.
    void ReadAhead(std::size_t first, std::uint64_t seen) {
        const std::size_t end = std::min(files.size(), first + kAhead);
        std::vector<Walk::State::Asked> all;
        for (std::size_t i = first; i < end; ++i) {
            Ahead& file = Slot(i);
            file = Ahead{};
            file.file = i;
            file.seen = seen;
            all.push_back({SystemNameOf(i), PathOf(i), &file});
        }
        started = end;
        folder.walk.ReadAll(std::move(all));
    }
};

FolderReads::FolderReads(const Folder& folder, std::span<const std::uint32_t> files)
    : state_(new State{*folder.open_, files}) {}

FolderReads::~FolderReads() = default;

void FolderReads::Pass() {
    State& s = *state_;
    const std::size_t i = s.next++;
    if (i < s.started) s.Slot(i) = Ahead{};
}

FileRead FolderReads::Next(std::uint64_t visible) {
    State& s = *state_;
    const std::size_t i = s.next++;
    // A folder of one file has nothing to be ahead of.
    if (s.files.size() - i > 1 || i < s.started) {
        Ahead& file = s.Slot(i);
        // Read again from here what was read before the batch was last seen.
        if ((i >= s.started || file.file != i || file.seen != visible) && s.folder.walk.Ready()) {
            s.ReadAhead(i, visible);
        }
        if (file.file == i && file.seen == visible && file.whole) {
            FileRead read = std::move(file.read);
            file = Ahead{};
            return read;
        }
    }
    return s.folder.walk.ReadAtTurn(s.SystemNameOf(i), s.PathOf(i));
}

}  // namespace platform
