#include "support/folder_walker.h"

#include <exception>
#include <optional>
#include <set>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/folder.h"

namespace support {

namespace {

struct Batch {
    const std::u16string& mask;
    int& countTrue;
    // One of the two is given.
    const FileCheck* check;
    const ReadingCheck* reading;
    int& countFalse;
    bool recurse;
    const UnreachableReport& report;
    const RepeatReport& repeated;
    const FolderEntered& entering;
    const FolderDone* done;
    // Every folder entered, so a link back up ends the walk instead of repeating it.
    std::set<platform::FolderIdentity> entered;
};

void WalkLevel(const std::u16string& folder, Batch& batch);

// Each listing is taken whole before check runs, so a file check renames or
// moves is neither missed nor met again.
void Walk(const std::u16string& folder, Batch& batch) {
    if (batch.entering) batch.entering(folder);
    auto unreachable = [&](const std::u16string& path) {
        ++batch.countFalse;
        if (batch.report) batch.report(path);
    };
    if (batch.recurse) {
        for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\*.*")) {
            if (entry.attributes.system || !entry.attributes.directory) continue;
            // A subfolder that cannot be listed would look empty.
            const std::u16string subfolder = folder + u"\\" + entry.name;
            std::optional<platform::FolderIdentity> identity;
            if (entry.unreachable || platform::FolderListingError(subfolder) ||
                !(identity = platform::IdentityOf(subfolder))) {
                unreachable(subfolder);
                continue;
            }
            if (!batch.entered.insert(*identity).second) {
                if (batch.repeated) batch.repeated(subfolder);
                continue;
            }
            WalkLevel(subfolder, batch);
        }
    }
    const platform::Folder held(folder);
    std::vector<platform::FolderEntry> entries = held.List(batch.mask);
    auto offered = [](const platform::FolderEntry& entry) {
        return !entry.attributes.hidden && !entry.attributes.directory;
    };
    if (batch.check) {
        for (const platform::FolderEntry& entry : entries) {
            if (!offered(entry)) continue;
            const std::u16string path = folder + u"\\" + entry.name;
            if (entry.unreachable) {
                unreachable(path);
            } else {
                ++((*batch.check)(path) ? batch.countTrue : batch.countFalse);
            }
        }
        return;
    }
    // The names to read move out of the listing: a big folder's are not kept twice.
    std::vector<std::u16string> names;
    for (platform::FolderEntry& entry : entries) {
        if (offered(entry) && !entry.unreachable) names.push_back(std::move(entry.name));
    }
    platform::FolderReads reads(held, names);
    std::size_t next = 0;
    for (const platform::FolderEntry& entry : entries) {
        if (!offered(entry)) continue;
        if (entry.unreachable) {
            unreachable(folder + u"\\" + entry.name);
            reads.Seen();
            continue;
        }
        const std::u16string path = folder + u"\\" + names[next++];
        const CheckAnswer answer = (*batch.reading)(path, reads.Next());
        ++(answer.done ? batch.countTrue : batch.countFalse);
        if (answer.seen) reads.Seen();
    }
    if (batch.done && *batch.done) (*batch.done)();
}

void WalkLevel(const std::u16string& folder, Batch& batch) {
    const std::u16string prefix = u"Error ProcesaArchs: ";
    try {
        Walk(folder, batch);
    } catch (const std::exception& error) {
        throw platform::Error(prefix + platform::MessageOf(error));
    }
}

void WalkTop(const std::u16string& folder, Batch& batch) {
    if (batch.recurse) {
        if (std::optional<platform::FolderIdentity> top = platform::IdentityOf(folder)) batch.entered.insert(*top);
    }
    WalkLevel(folder, batch);
}

}  // namespace

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse, const UnreachableReport& report,
                  const RepeatReport& repeated, const FolderEntered& entering) {
    Batch batch{mask, countTrue, &check, nullptr, countFalse, recurse, report, repeated, entering, nullptr, {}};
    WalkTop(folder, batch);
    return true;
}

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const ReadingCheck& check, int& countFalse, bool recurse, const UnreachableReport& report,
                  const RepeatReport& repeated, const FolderEntered& entering, const FolderDone& done) {
    Batch batch{mask, countTrue, nullptr, &check, countFalse, recurse, report, repeated, entering, &done, {}};
    WalkTop(folder, batch);
    return true;
}

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse, const UnreachableReport& report,
                  const RepeatReport& repeated) {
    return ProcesaArchs(folder, mask, countTrue, check, countFalse, recurse, report, repeated, nullptr);
}

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse, const UnreachableReport& report) {
    return ProcesaArchs(folder, mask, countTrue, check, countFalse, recurse, report, nullptr, nullptr);
}

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse) {
    return ProcesaArchs(folder, mask, countTrue, check, countFalse, recurse, nullptr, nullptr, nullptr);
}

}  // namespace support
