#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Windows-1252, the ANSI code page of Spanish-language Windows. Every byte
// decodes (the five unassigned ones to the C1 controls of the same value), so
// a text decoded and encoded again comes back byte for byte.
std::u16string Decode1252(std::string_view bytes);

// A character outside the code page becomes one "?", a surrogate pair too.
std::string Encode1252(std::u16string_view text);

// Nothing when a character is outside the code page.
std::optional<std::string> Encode1252Exact(std::u16string_view text);

}  // namespace platform
