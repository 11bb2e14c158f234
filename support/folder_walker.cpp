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

void WalkLevel(const std::u16string& folder, Batch& batch);

void WalkSubfolders(const std::u16string& folder, Batch& batch) {
    for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\*.*")) {
        if (entry.attributes.system || !entry.attributes.directory) continue;
        // A subfolder that cannot be listed would look empty.
        const std::u16string subfolder = folder + u"\\" + entry.name;
        std::optional<platform::FolderIdentity> identity;
        if (entry.unreachable || platform::FolderListingError(subfolder) ||
            !(identity = platform::IdentityOf(subfolder))) {
            batch.Unreachable(subfolder);
        } else if (!batch.entered.insert(*identity).second) {
            batch.observer.MetAgain(subfolder);
        } else {
            WalkLevel(subfolder, batch);
        }
    }
}

// Each listing is taken whole before check runs, so a file check renames or
// moves is neither missed nor met again.
void Walk(const std::u16string& folder, Batch& batch) {
    batch.observer.Entering(folder);
    if (batch.recurse) WalkSubfolders(folder, batch);
    const platform::Folder held(folder);
    std::vector<platform::FolderEntry> entries = held.List(batch.mask);
    // The names to read move out of the listing: a big folder's are not kept twice.
    std::vector<std::u16string> names;
    std::vector<bool> reachable;
    for (platform::FolderEntry& entry : entries) {
        if (entry.attributes.hidden || entry.attributes.directory) continue;
        reachable.push_back(!entry.unreachable);
        names.push_back(std::move(entry.name));
    }
    entries.clear();
    platform::FolderReads reads(held, names);
    batch.observer.Listed(folder, names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::u16string path = folder + u"\\" + names[i];
        if (!reachable[i]) {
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

void WalkLevel(const std::u16string& folder, Batch& batch) {
    try {
        Walk(folder, batch);
    } catch (const std::exception& error) {
        throw platform::Error(u"Error ProcesaArchs: " + platform::MessageOf(error), error);
    }
}

}  // namespace

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue, const FileCheck& check,
                  int& countFalse, bool recurse, WalkObserver& observer) {
    Batch batch{mask, countTrue, check, countFalse, recurse, observer, {}};
    if (recurse) {
        if (std::optional<platform::FolderIdentity> top = platform::IdentityOf(folder)) batch.entered.insert(*top);
    }
    WalkLevel(folder, batch);
    return true;
}

}  // namespace support
