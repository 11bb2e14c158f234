#pragma once

// Private to the layer's POSIX files: a walk's listing of a folder
// already open.
#include <functional>
#include <string>
#include <string_view>

#include "platform/folder.h"
#include "platform/io-posix.h"

namespace platform {

// The listing of a walk's folder open as dir, which lives at hostFolder (see
// Folder::List), from where dir's listing stands (its first entry, for a
// folder just opened): each entry, but "." and "..", goes to take with its
// host name, and what the walk knows of it; nothing for one it does not take.
void ListForWalk(int dir, const std::string& hostFolder, std::u16string_view mask, bool subfolders,
                 const std::function<void(std::string_view, const ListedEntry*)>& take);

}  // namespace platform
