#pragma once

#include <string_view>

namespace platform {

// Whether name matches mask the way a Windows folder listing matches it:
// "*" any run of characters, "?" any one, letters without regard to case; a
// mask ending in ".*" also matches a name with no dot.
bool MatchesMask(std::u16string_view name, std::u16string_view mask);

}  // namespace platform
