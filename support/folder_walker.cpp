#include "support/folder_walker.h"

#include <exception>
#include <new>
#include <optional>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/unicode.h"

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

// what() names no encoding: UTF-8 when it reads as such, else the ANSI code
// page, so no message is lost.
std::u16string TextOf(const std::exception& error) {
    std::optional<std::u16string> text = platform::DecodeUtf8(error.what());
    return text ? *text : platform::DecodeAnsi(error.what());
}

}  // namespace

bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse) {
    const std::u16string prefix = u"Error ProcesaArchs: ";
    try {
        Walk(folder, mask, countTrue, check, countFalse, recurse);
    } catch (const platform::Error& error) {
        throw platform::Error(prefix + error.message());
    } catch (const std::bad_alloc&) {
        throw platform::Error(prefix + u"Out of memory");
    } catch (const std::exception& error) {
        throw platform::Error(prefix + TextOf(error));
    }
    return true;
}

}  // namespace support
