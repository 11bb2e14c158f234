#include "support/folder_walker.h"

#include <exception>
#include <optional>
#include <set>

#include "platform/error.h"
#include "platform/filesystem.h"

namespace support {

namespace {

struct Batch {
    const std::u16string& mask;
    int& countTrue;
    const FileCheck& check;
    int& countFalse;
    bool recurse;
    const UnreachableReport& report;
    const RepeatReport& repeated;
    const FolderEntered& entering;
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
    for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\" + batch.mask)) {
        if (entry.attributes.hidden || entry.attributes.directory) continue;
        if (entry.unreachable) {
            unreachable(folder + u"\\" + entry.name);
        } else if (batch.check(folder + u"\\" + entry.name)) {
            ++batch.countTrue;
        } else {
            ++batch.countFalse;
        }
    }
}

void WalkLevel(const std::u16string& folder, Batch& batch) {
    const std::u16string prefix = u"Error ProcesaArchs: ";
    try {
        Walk(folder, batch);
    } catch (const std::exception& error) {
        throw platform::Error(prefix + platform::MessageOf(error));
    }
}

}  // namespace

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse, const UnreachableReport& report,
                  const RepeatReport& repeated, const FolderEntered& entering) {
    Batch batch{mask, countTrue, check, countFalse, recurse, report, repeated, entering, {}};
    if (recurse) {
        if (std::optional<platform::FolderIdentity> top = platform::IdentityOf(folder)) batch.entered.insert(*top);
    }
    WalkLevel(folder, batch);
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
