#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The ANSI code page: Windows-1252, as on Spanish-language Windows.
// Every byte decodes (the five unassigned ones to the C1 controls of the same
// value), so a text decoded and encoded again comes back byte for byte.
std::u16string DecodeAnsi(std::string_view bytes);

// A character outside the code page becomes "?".
std::string EncodeAnsi(std::u16string_view text);

// Nothing when a character is outside the code page.
std::optional<std::string> EncodeAnsiExact(std::u16string_view text);

}  // namespace platform
