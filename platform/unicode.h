#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Strict UTF-8: overlong forms, surrogates, code points past U+10FFFF and
// cut-off sequences give nothing.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

// Whether DecodeUtf8 would give the text, without making it.
bool IsValidUtf8(std::string_view bytes);

// Gives nothing when the text holds a lone surrogate, which UTF-8 cannot carry.
std::optional<std::string> EncodeUtf8(std::u16string_view text);

// The same onto the end of out, with room made once for exactly what it
// adds; false, out as it was, for a lone surrogate.
bool AppendUtf8(std::u16string_view text, std::string& out);

// For display only: a lone surrogate becomes U+FFFD.
std::string ToUtf8Lossy(std::u16string_view text);

// Text from the host and back with every byte kept: UTF-8 where it decodes,
// each other byte as the lone surrogate U+DC00 + byte (U+DC80..U+DCFF), as
// Python's surrogateescape does. Encoding gives nothing for any other lone
// surrogate, which stands for no byte.
std::u16string DecodeUtf8Escaped(std::string_view bytes);
std::optional<std::string> EncodeUtf8Escaped(std::u16string_view text);

// A host file's name as a name Windows can hold, and back, byte for byte: as
// above, and each character Windows forbids in a name as the private-use
// character Samba's catia and fruit modules and Mac SMB clients put for it
// (U+0001..U+001F as U+F001..U+F01F; " * : < > ? \ | as U+F020..U+F027). A
// host name that holds one of those private-use characters itself has its
// bytes escaped, so no two names meet.
std::u16string ProgramName(std::string_view hostName);
std::optional<std::string> HostName(std::u16string_view name);

// The control character (U+0001..U+001F) a name's stand-in is for; nothing
// for any other character.
inline std::optional<char16_t> ControlStoodInFor(char16_t c) {
    if (c >= 0xF001 && c <= 0xF01F) return static_cast<char16_t>(c - 0xF000);
    return std::nullopt;
}

// For display: the bytes text stands for on the host, escaped bytes and
// stand-ins given back; any other lone surrogate becomes U+FFFD.
std::string HostBytes(std::u16string_view text);

// UTF-16 bytes as text and back, unit by unit, so a lone surrogate passes
// unchanged; an odd last byte is no character.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian);
std::string EncodeUtf16(std::u16string_view text, bool bigEndian);
void AppendUtf16(std::u16string_view text, bool bigEndian, std::string& out);

// Simple upper-casing of Latin letters, enough to compare names the way the
// registry and the file system do.
char16_t UpperCase(char16_t c);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
