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

}  // namespace support
