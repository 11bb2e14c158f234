#pragma once

#include <string>

namespace platform {

// The name of the running program's file, without its folder: what the user
// started, so error boxes can be titled after it. Empty when the system
// does not say.
std::u16string ProgramFileName();

}  // namespace platform
