#pragma once

// Private to the layer's POSIX files (and their tests): where a Windows path
// lives in the prefix.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where a Windows path lives on this machine, read the way Windows reads it:
// "\" and "/" both separate and repeated separators count as one, "." and
// ".." are taken away by the text alone (never above a drive's root);
// "X:\..." and "X:" go through the prefix's link dosdevices/x:; a path that
// starts with one separator is on the root of the current drive; anything else
// is relative to the current folder. The current folder's drive is worked
// out when a look-up finds the process in another current folder than the
// last one, and kept while it stays: as on Windows, where the current folder
// is held as a path, mapping a drive later does not move it. Nothing for a
// path that cannot exist here, with the Windows code that says why in whyNot:
// 123 for a name Windows forbids, 3 for an empty or UNC ("\\server\share")
// path, a drive letter without a link, or a current folder that is gone.
std::optional<std::string> HostPath(std::u16string_view windowsPath, unsigned* whyNot = nullptr);

// HostPath for a call that only looks the path up (stat, open to read, list):
// a drive's link is not looked up first, since going through a missing one
// fails by itself with the same code 3. Never for a call that may make
// something, which could make it in the missing link's place.
std::optional<std::string> HostPathForLookup(std::u16string_view windowsPath, unsigned* whyNot = nullptr);

// The reverse: "X:\..." through the drive whose folder holds hostPath most
// deeply. Nothing when no drive holds it.
std::optional<std::u16string> WindowsPath(const std::string& hostPath);

}  // namespace platform
