#include "support/folder_walker.h"

#include <exception>
#include <optional>
#include <set>
#include <vector>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/folder.h"

namespace support {

platform::FileRead FileAtTurn::Read() {
    // A second read is one of its own.
    if (std::exchange(read_, true)) return platform::ReadFileOnce(path_);
    return reads_.Next(observer_.Visible());
}

WalkObserver& NoObserver() {
    static WalkObserver none;
    return none;
}

namespace {

struct Batch {
    const std::u16string& mask;
    int& countTrue;
    const FileCheck& check;
    int& countFalse;
    bool recurse;
    WalkObserver& observer;
    // Every folder entered, so a link back up ends the walk instead of repeating it.
    std::set<platform::FolderIdentity> entered;

    void Unreachable(const std::u16string& path) {
        ++countFalse;
        observer.Unreachable(path);
    }
};

void WalkLevel(platform::Folder& held, const std::u16string& folder, Batch& batch);

// Whether a subfolder was walked.
bool WalkSubfolders(const platform::Folder& held, const std::u16string& folder, Batch& batch) {
    bool walked = false;
    for (std::size_t i = 0; i < held.Count(); ++i) {
        const platform::ListedEntry entry = held.Entry(i);
        if (entry.attributes.system || !entry.attributes.directory) continue;
        const std::u16string subfolder = folder + u"\\" + held.Name(i);
        platform::Folder sub(held, i, subfolder);
        // A subfolder that cannot be listed would look empty.
        const std::optional<platform::FolderIdentity> identity = entry.unreachable ? std::nullopt : sub.Identity();
        if (!identity) {
            batch.Unreachable(subfolder);
        } else if (!batch.entered.insert(*identity).second) {
            batch.observer.MetAgain(subfolder);
        } else {
            WalkLevel(sub, subfolder, batch);
            walked = true;
        }
    }
    return walked;
}

// The folder's files are listed whole before any of their checks runs, so a
// file a check renames or moves is neither missed nor met again. One listing
// serves the subfolders and the files, but where subfolders were walked:
// the files are those of the folder as their checks left it.
void Walk(platform::Folder& held, const std::u16string& folder, Batch& batch) {
    held.List(batch.mask, batch.recurse);
    batch.observer.Entering(folder, held);
    if (batch.recurse && WalkSubfolders(held, folder, batch)) held.List(batch.mask, false);
    // The entries check is offered, by their place in the listing.
    std::vector<std::uint32_t> files;
    for (std::size_t i = 0; i < held.Count(); ++i) {
        const platform::ListedEntry entry = held.Entry(i);
        if (entry.matches && !entry.attributes.hidden && !entry.attributes.directory) {
            files.push_back(static_cast<std::uint32_t>(i));
        }
    }
    platform::FolderReads reads(held, files);
    batch.observer.Listed(folder, files.size());
    for (const std::uint32_t i : files) {
        const std::u16string path = folder + u"\\" + held.Name(i);
        if (held.Entry(i).unreachable) {
            reads.Pass();
            batch.Unreachable(path);
        } else {
            FileAtTurn file(path, reads, batch.observer);
            const bool done = batch.check(path, file);
            if (!file.WasRead()) reads.Pass();
            ++(done ? batch.countTrue : batch.countFalse);
        }
        batch.observer.Counted(path);
    }
    batch.observer.FolderDone(folder);
}

void WalkLevel(platform::Folder& held, const std::u16string& folder, Batch& batch) {
    try {
        Walk(held, folder, batch);
    } catch (const std::exception& error) {
        throw platform::Error(u"Error ProcesaArchs: " + platform::MessageOf(error), error);
    }
}

}  // namespace

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue, const FileCheck& check,
                  int& countFalse, bool recurse, WalkObserver& observer) {
    Batch batch{mask, countTrue, check, countFalse, recurse, observer, {}};
    platform::Walk walk;
    platform::Folder top(walk, folder);
    if (recurse) {
        if (std::optional<platform::FolderIdentity> identity = top.Identity()) batch.entered.insert(*identity);
    }
    WalkLevel(top, folder, batch);
    return true;
}

}  // namespace support
