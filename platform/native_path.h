#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A Windows path as the UTF-8 path a toolkit of this system opens, and back.
// On Windows both are the same path; the POSIX stand-in maps drive letters
// through its prefix. Nothing for a path that cannot exist here, or a native
// one that lies on no drive.
std::optional<std::string> NativePath(std::u16string_view windowsPath);
std::optional<std::u16string> ProgramPath(const std::string& nativePath);

}  // namespace platform
