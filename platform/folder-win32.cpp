#include "platform/folder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/error.h"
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

// Whether what is open is a device under a file's name (CON, NUL, a pipe):
// no file, and reading CON would wait for the keyboard.
bool IsDevice(HANDLE file) { return ::GetFileType(file) != FILE_TYPE_DISK; }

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

// Win32 opens nothing relative to a folder: the folder is held as the part
// of the path every file's name follows, worked out once.
struct Folder::Open {
    std::u16string folder;
    std::wstring prefix;
};

Folder::Folder(std::u16string_view folder) : open_(std::make_unique<Open>()) {
    open_->folder = folder;
    open_->prefix = Wide(folder) + L"\\";
}

Folder::~Folder() = default;

std::vector<FolderEntry> Folder::List(std::u16string_view mask) const {
    return FindFiles(open_->folder + u"\\" + std::u16string(mask));
}

namespace {

// Files read ahead together, by as many threads, and the biggest one read
// ahead: a bigger file waits for its turn. Opened one at a time, each file
// would pay in full for what a scanner or a share adds to its open.
constexpr std::size_t kAhead = 32;
constexpr unsigned kReaders = 8;
constexpr std::uint64_t kAheadBytes = 256u << 10;

}  // namespace

// A file read ahead: the read as one open of it found it, and how many
// things the batch had done that others may see when it was asked for.
struct Ahead {
    std::size_t file = SIZE_MAX;
    std::uint64_t seen = 0;
    bool whole = false;
    FileRead read;
};

// The files ahead are read together, and all of them are done before the
// batch has the first: between two turns nothing of the batch's reads holds a
// file, which Windows would refuse another program to change or remove.
struct FolderReads::State {
    State(const Folder::Open& folder, const std::vector<std::u16string>& names) : folder(folder), names(names) {}

    ~State() {
        ::AcquireSRWLockExclusive(&lock);
        stop = true;
        ::ReleaseSRWLockExclusive(&lock);
        ::WakeAllConditionVariable(&asked);
        for (std::thread& reader : readers) reader.join();
    }

    const Folder::Open& folder;
    const std::vector<std::u16string>& names;
    std::size_t next = 0;     // the file whose turn comes next
    std::size_t started = 0;  // reads ahead asked for up to here
    std::array<Ahead, kAhead> ahead;
    std::vector<std::thread> readers;

    // The system's own lock and conditions: those of the C++ library wait
    // through Wine's server, these as the kernel's.
    SRWLOCK lock = SRWLOCK_INIT;  // over the four below
    CONDITION_VARIABLE asked = CONDITION_VARIABLE_INIT, done = CONDITION_VARIABLE_INIT;
    std::deque<std::size_t> waiting;  // files asked for, not yet taken by a reader
    unsigned reading = 0;
    bool stop = false;

    std::wstring NameOf(std::size_t i) const { return SystemPath(folder.prefix + Wide(names[i])); }
    std::u16string PathOf(std::size_t i) const { return folder.folder + u"\\" + names[i]; }
    Ahead& Slot(std::size_t i) { return ahead[i % kAhead]; }

    void Reader() {
        ::AcquireSRWLockExclusive(&lock);
        for (;;) {
            while (!stop && waiting.empty()) ::SleepConditionVariableSRW(&asked, &lock, INFINITE, 0);
            if (stop) break;
            Ahead& file = Slot(waiting.front());
            waiting.pop_front();
            ++reading;
            ::ReleaseSRWLockExclusive(&lock);
            std::optional<FileRead> got;
            try {
                got = ReadNamed(NameOf(file.file), PathOf(file.file), true, kAheadBytes);
            } catch (...) {
                // Whatever it was, the read at the file's turn meets it again.
            }
            // Only a whole read is handed over; anything else is read again
            // at its turn, as it would have gone then.
            file.whole = got && !got->error;
            if (file.whole) file.read = std::move(*got);
            ::AcquireSRWLockExclusive(&lock);
            if (--reading == 0 && waiting.empty()) ::WakeConditionVariable(&done);
        }
        ::ReleaseSRWLockExclusive(&lock);
    }

    // Reads the files from first on, as many as there are slots, the batch's
    // count being seen, and waits until all of them are done.
    void ReadAhead(std::size_t first, std::uint64_t seen) {
        const std::size_t end = std::min(names.size(), first + kAhead);
        ::AcquireSRWLockExclusive(&lock);
        for (std::size_t i = first; i < end; ++i) {
            Ahead& file = Slot(i);
            file = Ahead{};
            file.file = i;
            file.seen = seen;
            waiting.push_back(i);
        }
        started = end;
        ::WakeAllConditionVariable(&asked);
        while (reading != 0 || !waiting.empty()) ::SleepConditionVariableSRW(&done, &lock, INFINITE, 0);
        ::ReleaseSRWLockExclusive(&lock);
    }
};

FolderReads::FolderReads(const Folder& folder, const std::vector<std::u16string>& names)
    : state_(std::make_unique<State>(*folder.open_, names)) {}

FolderReads::~FolderReads() = default;

void FolderReads::Pass() {
    State& s = *state_;
    const std::size_t i = s.next++;
    if (i < s.started) s.Slot(i) = Ahead{};
}

FileRead FolderReads::Next(std::uint64_t visible) {
    State& s = *state_;
    const std::size_t i = s.next++;
    // Started at the first read, so that a walk that reads nothing, or a
    // folder of one file, starts no thread; nothing to be ahead of then.
    if (s.readers.empty() && s.names.size() - i > 1) {
        try {
            for (unsigned k = 0; k < kReaders; ++k) s.readers.emplace_back([&s] { s.Reader(); });
        } catch (const std::system_error&) {
            // Fewer readers, or none: the files are read at their turns.
        }
    }
    if (!s.readers.empty()) {
        Ahead& file = s.Slot(i);
        // Read again from here what was read before the batch was last seen.
        if (i >= s.started || file.file != i || file.seen != visible) s.ReadAhead(i, visible);
        const bool whole = file.whole;
        FileRead read = std::move(file.read);
        file = Ahead{};
        if (whole) return read;
    }
    return ReadNamed(s.NameOf(i), s.PathOf(i), true);
}

}  // namespace platform
