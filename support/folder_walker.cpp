#include "support/folder_walker.h"

#include <exception>

#include "platform/error.h"
#include "platform/filesystem.h"

namespace support {

namespace {

// Each listing is taken whole before check runs, so a file check renames or
// moves is neither missed nor met again.
void Walk(const std::u16string& folder, const std::u16string& mask, int& countTrue, const FileCheck& check,
          int& countFalse, bool recurse, const UnreachableReport& report) {
    auto unreachable = [&](const std::u16string& path) {
        ++countFalse;
        if (report) report(path);
    };
    if (recurse) {
        for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\*.*")) {
            if (entry.attributes.system || !entry.attributes.directory) continue;
            // A subfolder that cannot be listed would look empty.
            const std::u16string subfolder = folder + u"\\" + entry.name;
            if (entry.unreachable || platform::FolderListingError(subfolder)) {
                unreachable(subfolder);
                continue;
            }
            ProcesaArchs(subfolder, mask, countTrue, check, countFalse, true, report);
        }
    }
    for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\" + mask)) {
        if (entry.attributes.hidden || entry.attributes.directory) continue;
        if (entry.unreachable) {
            unreachable(folder + u"\\" + entry.name);
        } else if (check(folder + u"\\" + entry.name)) {
            ++countTrue;
        } else {
            ++countFalse;
        }
    }
}

}  // namespace

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse, const UnreachableReport& report) {
    const std::u16string prefix = u"Error ProcesaArchs: ";
    try {
        Walk(folder, mask, countTrue, check, countFalse, recurse, report);
    } catch (const std::exception& error) {
        throw platform::Error(prefix + platform::MessageOf(error));
    }
    return true;
}

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse) {
    return ProcesaArchs(folder, mask, countTrue, check, countFalse, recurse, nullptr);
}

}  // namespace support
