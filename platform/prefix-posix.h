#pragma once

// Private to the layer's POSIX files (and their tests): the prefix is the one
// folder that holds the program's Windows-side world: dosdevices/ with one
// link per drive letter ("c:", "z:", ...), drive_c/, and system.reg, the
// HKEY_LOCAL_MACHINE store.
#include <string>

namespace platform {

// ~/.local/share/DodeZededo2018, the home folder taken from the password
// database.
std::string DefaultPrefixPath();

// Makes the prefix, drive_c and the links c: -> drive_c and z: -> / where they
// are missing (an existing link is never replaced), and makes it the prefix of
// the process. Raises when the prefix folder itself cannot be made.
void StartUpInPrefix(const std::string& prefixHostPath);

// The prefix given to StartUpInPrefix.
const std::string& PrefixPath();

}  // namespace platform
