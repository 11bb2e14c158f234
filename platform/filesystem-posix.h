#pragma once

// Private to the layer's POSIX files: a folder's listing from a folder
// already open.
#include <string>
#include <string_view>
#include <vector>

#include "platform/filesystem.h"
#include "platform/io-posix.h"

namespace platform {

// FindFiles over the folder open as dir, which lives at hostFolder. With
// trustTypes, an entry the listing types as a regular file is not looked up:
// its read-only attribute is the DOS attribute's alone.
std::vector<FolderEntry> ListEntries(DirHandle dir, const std::string& hostFolder, std::u16string_view mask,
                                     bool trustTypes);

}  // namespace platform
