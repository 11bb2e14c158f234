#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The system's ANSI code page as it was when the process started: on Windows
// the one GetACP names, on the POSIX stand-in Windows-1252, as on
// Spanish-language Windows.
std::u16string DecodeAnsi(std::string_view bytes);

// A character outside the code page becomes the substitute "?", one for each
// character (a surrogate pair gives one); never a look-alike.
std::string EncodeAnsi(std::u16string_view text);

// Nothing when a character is outside the code page, or when the bytes would
// not read back as the text.
std::optional<std::string> EncodeAnsiExact(std::u16string_view text);

// Whether every byte is a character of its own that encodes back to it, so
// that any bytes decoded and encoded again come back unchanged and a pattern
// of ASCII characters stands in the bytes where it stands in the text.
bool AnsiKeepsEveryByte();

}  // namespace platform
