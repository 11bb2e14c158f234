#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Strict UTF-8: overlong forms, surrogates, code points past U+10FFFF and
// cut-off sequences give nothing.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

// Whether DecodeUtf8 would give the text, without making it.
bool IsValidUtf8(std::string_view bytes);

// Gives nothing when the text holds a lone surrogate, which UTF-8 cannot carry.
std::optional<std::string> EncodeUtf8(std::u16string_view text);

// For display only: a lone surrogate becomes U+FFFD.
std::string ToUtf8Lossy(std::u16string_view text);

// UTF-16 bytes as text and back, unit by unit, so a lone surrogate passes
// unchanged; an odd last byte is no character.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian);
std::string EncodeUtf16(std::u16string_view text, bool bigEndian);

// Simple upper-casing of Latin letters, enough to compare names the way the
// registry and the file system do.
char16_t UpperCase(char16_t c);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
