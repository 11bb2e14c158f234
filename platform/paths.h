#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where a Windows path lives on this machine, read the way Windows reads it:
// "\" and "/" both separate and repeated separators count as one, "." and
// ".." are taken away by the text alone (never above a drive's root);
// "X:\..." and "X:" go through the prefix's link dosdevices/x:; a path that
// starts with one separator is on the root of the current drive; anything else
// is relative to the current folder. Nothing for a path that cannot exist
// here: empty, UNC ("\\server\share"), on a drive letter without a link, or
// holding a name Windows forbids.
std::optional<std::string> HostPath(std::u16string_view windowsPath);

// The reverse: "X:\..." through the drive whose folder holds hostPath most
// deeply. Nothing when no drive holds it.
std::optional<std::u16string> WindowsPath(const std::string& hostPath);

// Whether Windows can hold name as one component of a path: not empty, no
// control character, none of \ / : * ? " < > |.
bool IsValidWindowsName(std::u16string_view name);

}  // namespace platform
