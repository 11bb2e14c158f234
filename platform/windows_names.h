#pragma once

#include <string_view>

namespace platform {

// Whether Windows can hold name as one component of a path: not empty, no
// character below U+0020, none of \ / : * ? " < > |.
bool IsValidWindowsName(std::u16string_view name);

}  // namespace platform
