#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/folder.h"

namespace support {

class WalkObserver;

// One file handed to a check at its turn.
class FileAtTurn {
public:
    FileAtTurn(const std::u16string& path, platform::FolderReads& reads, const WalkObserver& observer)
        : path_(path), reads_(reads), observer_(observer) {}

    // Its bytes and time as one read of it finds them now (see
    // platform::ReadFileOnce); the walk may have read them ahead of the
    // file's turn, unseen by anyone (see WalkObserver::Visible).
    platform::FileRead Read();

    bool WasRead() const { return read_; }

private:
    const std::u16string& path_;
    platform::FolderReads& reads_;
    const WalkObserver& observer_;
    bool read_ = false;
};

// Takes the full path of one file; true when it was done. It may read the
// file as it stands at its turn, or only name it.
class FileCheck {
public:
    template <typename Check>
        requires std::is_invocable_r_v<bool, Check&, const std::u16string&, FileAtTurn&>
    FileCheck(Check check) : check_(std::move(check)) {}

    template <typename Check>
        requires std::is_invocable_r_v<bool, Check&, const std::u16string&> &&
                 (!std::is_invocable_v<Check&, const std::u16string&, FileAtTurn&>)
    FileCheck(Check check)
        : check_([check = std::move(check)](const std::u16string& path, FileAtTurn&) mutable { return check(path); }) {}

    bool operator()(const std::u16string& path, FileAtTurn& file) const { return check_(path, file); }

private:
    std::function<bool(const std::u16string&, FileAtTurn&)> check_;
};

// What a batch adds to the walk, each told as the walk meets it. The walk
// itself only counts; doing nothing is the default.
class WalkObserver {
public:
    virtual ~WalkObserver() = default;

    // A file or subfolder that is there but cannot be reached through its
    // name (see platform::FolderEntry), or a subfolder whose identity cannot
    // be read; it counts as not done. path is for showing only.
    virtual void Unreachable(const std::u16string& path) { static_cast<void>(path); }

    // A subfolder left out, and not counted, because the same folder
    // (through a link, or a loop of links) has been walked in this call.
    virtual void MetAgain(const std::u16string& path) { static_cast<void>(path); }

    // Each folder walked (the one given, then each subfolder), as it is
    // listed, before any of its files is checked.
    virtual void Entering(const std::u16string& folder, const platform::Folder& held) {
        static_cast<void>(folder);
        static_cast<void>(held);
    }

    // The listing of folder is taken, before any of its files is checked:
    // files is how many of them the walk will count, each told by Counted.
    virtual void Listed(const std::u16string& folder, std::size_t files) {
        static_cast<void>(folder);
        static_cast<void>(files);
    }

    // One more file of the folder last listed is counted, done or not.
    virtual void Counted(const std::u16string& path) { static_cast<void>(path); }

    // Once every file of folder has been checked, before the walk goes on;
    // what it raises is raised as if by a file of that folder.
    virtual void FolderDone(const std::u16string& folder) { static_cast<void>(folder); }

    // How many things the batch has done so far that others may see: a line
    // shown, a file put in place. Nobody can tell a file read ahead from one
    // read at its turn until this moves: then the files read before are read
    // again at their turn.
    virtual std::uint64_t Visible() const { return 0; }
};

// The observer that adds nothing.
WalkObserver& NoObserver();

// Hands check every file of folder that matches mask and is not hidden, after
// walking every subfolder that is not a system one when recurse is set, and
// counts the answers; the counters are only ever added to. No folder is
// walked twice in one call. Paths are folder, "\" and the name, so an empty
// folder is the current drive's root. Any error on the way is raised again as
// "Error ProcesaArchs: " and its message, once per folder level it passes
// through; the file that raised is not counted.
bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue, const FileCheck& check,
                  int& countFalse, bool recurse, WalkObserver& observer = NoObserver());

}  // namespace support
