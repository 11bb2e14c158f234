#include "platform/native_path.h"

#include <algorithm>

#include "platform/unicode.h"

namespace platform {

std::optional<std::string> NativePath(std::u16string_view windowsPath) { return EncodeUtf8(windowsPath); }

// A toolkit may hand paths back with "/", which Windows reads as "\"; the
// program finds folders and names by "\" alone.
std::optional<std::u16string> ProgramPath(const std::string& nativePath) {
    std::optional<std::u16string> path = DecodeUtf8(nativePath);
    if (path) std::replace(path->begin(), path->end(), u'/', u'\\');
    return path;
}

}  // namespace platform
