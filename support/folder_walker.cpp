#include "support/folder_walker.h"

#include <exception>

#include "platform/error.h"
#include "platform/filesystem.h"

namespace support {

namespace {

// Each listing is taken whole before check runs, so a file check renames or
// moves is neither missed nor met again.
void Walk(const std::u16string& folder, const std::u16string& mask, int& countTrue, const FileCheck& check,
          int& countFalse, bool recurse) {
    if (recurse) {
        for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\*.*")) {
            if (entry.attributes.system || !entry.attributes.directory) continue;
            ProcesaArchs(folder + u"\\" + entry.name, mask, countTrue, check, countFalse, true);
        }
    }
    for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\" + mask)) {
        if (entry.attributes.hidden || entry.attributes.directory) continue;
        if (check(folder + u"\\" + entry.name)) {
            ++countTrue;
        } else {
            ++countFalse;
        }
    }
}

}  // namespace

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse) {
    const std::u16string prefix = u"Error ProcesaArchs: ";
    try {
        Walk(folder, mask, countTrue, check, countFalse, recurse);
    } catch (const std::exception& error) {
        throw platform::Error(prefix + platform::MessageOf(error));
    }
    return true;
}

}  // namespace support
