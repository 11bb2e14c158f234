#pragma once

#include <string>

namespace support {

// The text up to its last backslash or colon, keeping that backslash only
// when it is the first character or follows a colon or another backslash;
// empty when there is neither. C:\x\a.xml gives C:\x, C:\a.xml gives C:\.
std::u16string FolderOfPath(const std::u16string& path);

// The text after its last backslash or colon; the whole text when it has
// neither.
std::u16string FileNameOfPath(const std::u16string& path);

// A folder as typed without the separator a shell puts at its end ("\\" or
// "/"), so that the paths made in it have one before each name; a folder that
// would mean another without it (a drive's root, "C:\\") stays as it is.
std::u16string WithoutLastSeparator(const std::u16string& folder);

}  // namespace support
