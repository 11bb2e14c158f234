#pragma once

// Private to the layer's POSIX files: how an errno reads as a Windows code.
#include <string>

namespace platform {

// hostPath is the path the call failed on; it tells a missing file (2) from a
// missing folder on the way to it (3).
unsigned WindowsCodeFromErrno(int err, const std::string& hostPath);

}  // namespace platform
