#include "platform/unicode.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

void AppendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The ASCII bytes from i on, eight at a time while there are eight.
std::size_t AsciiRun(std::string_view bytes, std::size_t i) {
    const std::size_t n = bytes.size();
    while (i + 8 <= n) {
        std::uint64_t block;
        std::memcpy(&block, bytes.data() + i, 8);
        if (block & 0x8080808080808080ULL) break;
        i += 8;
    }
    while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return i;
}

// The length of the UTF-8 sequence at i, its code point in cp; 0 when the
// bytes there do not decode.
std::size_t SequenceAt(std::string_view bytes, std::size_t i, char32_t& cp) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    std::size_t extra;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) { extra = 1; cp = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { extra = 2; cp = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { extra = 3; cp = b & 0x07; min = 0x10000; }
    else return 0;
    if (bytes.size() - i <= extra) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        unsigned char cont = static_cast<unsigned char>(bytes[i + k]);
        if ((cont & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cont & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return extra + 1;
}

// Walks strict UTF-8, handing each ASCII run and each other code point on;
// false at the first byte that does not decode.
template <typename OnAscii, typename OnCodePoint>
bool WalkUtf8(std::string_view bytes, OnAscii onAscii, OnCodePoint onCodePoint) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        std::size_t run = AsciiRun(bytes, i);
        if (run > i) {
            onAscii(bytes.substr(i, run - i));
            i = run;
            if (i == n) break;
        }
        char32_t cp;
        std::size_t length = SequenceAt(bytes, i, cp);
        if (length == 0) return false;
        onCodePoint(cp);
        i += length;
    }
    return true;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// A byte that does not decode, as a lone surrogate: only bytes from 0x80 on
// can fail, so U+DC80..U+DCFF is all the range holds.
constexpr char16_t kEscapeBase = 0xDC00;
bool IsEscapedByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The characters Windows forbids in a name and their stand-ins: controls
// U+0001..U+001F as U+F001..U+F01F, then " * : < > ? \ | as U+F020..U+F027.
constexpr char kForbiddenPunctuation[] = "\"*:<>?\\|";
constexpr char16_t kStandInFirst = 0xF001;
constexpr char16_t kStandInLast = 0xF027;

char16_t StandInFor(char c) {
    if (c >= 0x01 && c <= 0x1F) return static_cast<char16_t>(0xF000 + c);
    for (std::size_t i = 0; kForbiddenPunctuation[i]; ++i) {
        if (kForbiddenPunctuation[i] == c) return static_cast<char16_t>(0xF020 + i);
    }
    return 0;
}

bool IsStandIn(char16_t c) { return c >= kStandInFirst && c <= kStandInLast; }

char StandsFor(char16_t c) {
    return c <= 0xF01F ? static_cast<char>(c - 0xF000) : kForbiddenPunctuation[c - 0xF020];
}

// Host bytes as text, every byte kept: asName maps what Windows forbids in a
// name to its stand-in, and escapes a stand-in the bytes already hold so
// that no two names meet.
std::u16string DecodeKeepingBytes(std::string_view bytes, bool asName) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp;
        std::size_t length = SequenceAt(bytes, i, cp);
        char16_t standIn = length == 1 && asName ? StandInFor(static_cast<char>(cp)) : 0;
        if (standIn) {
            out.push_back(standIn);
        } else if (length > 0 && !(asName && cp >= kStandInFirst && cp <= kStandInLast)) {
            AppendUtf16(out, cp);
        } else {
            length = length ? length : 1;
            for (std::size_t k = 0; k < length; ++k) {
                out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i + k])));
            }
        }
        i += length;
    }
    return out;
}

std::size_t Utf8Length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Walks text as UTF-8 takes it, handing each byte that stands for itself to
// onByte and each code point to onCodePoint: with keepBytes escaped bytes are
// those bytes, and with asName stand-ins what they stand for. Any other lone
// surrogate stops it, or when lossy is U+FFFD.
template <typename OnByte, typename OnCodePoint>
bool WalkUnits(std::u16string_view text, bool keepBytes, bool asName, bool lossy, OnByte onByte,
               OnCodePoint onCodePoint) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (keepBytes && IsEscapedByte(c)) {
            onByte(static_cast<char>(c - kEscapeBase));
        } else if (asName && IsStandIn(c)) {
            onByte(StandsFor(c));
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            onCodePoint(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            if (!lossy) return false;
            onCodePoint(0xFFFD);
        } else {
            onCodePoint(c);
        }
    }
    return true;
}

// Encodes as WalkUnits reads it onto the end of out, with room made once for
// exactly what it adds; out is left as it was when the walk stops.
bool EncodeUnits(std::u16string_view text, bool keepBytes, bool asName, bool lossy, std::string& out) {
    std::size_t length = 0;
    if (!WalkUnits(
            text, keepBytes, asName, lossy, [&](char) { ++length; },
            [&](char32_t cp) { length += Utf8Length(cp); })) {
        return false;
    }
    out.reserve(out.size() + length);
    return WalkUnits(
        text, keepBytes, asName, lossy, [&](char b) { out.push_back(b); },
        [&](char32_t cp) { AppendCodePoint(out, cp); });
}

}  // namespace

std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    std::size_t filled = 0;
    bool whole = WalkUtf8(
        bytes,
        [&](std::string_view ascii) {
            for (char c : ascii) out[filled++] = static_cast<char16_t>(c);
        },
        [&](char32_t cp) {
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out[filled++] = static_cast<char16_t>(0xD800 + (cp >> 10));
                out[filled++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                out[filled++] = static_cast<char16_t>(cp);
            }
        });
    if (!whole) return std::nullopt;
    out.resize(filled);
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    return WalkUtf8(bytes, [](std::string_view) {}, [](char32_t) {});
}

std::optional<std::string> EncodeUtf8(std::u16string_view text) {
    std::string out;
    if (!AppendUtf8(text, out)) return std::nullopt;
    return out;
}

bool AppendUtf8(std::u16string_view text, std::string& out) { return EncodeUnits(text, false, false, false, out); }

std::string ToUtf8Lossy(std::u16string_view text) {
    std::string out;
    EncodeUnits(text, false, false, true, out);
    return out;
}

std::u16string DecodeUtf8Escaped(std::string_view bytes) { return DecodeKeepingBytes(bytes, false); }

std::optional<std::string> EncodeUtf8Escaped(std::u16string_view text) {
    std::string out;
    if (!EncodeUnits(text, true, false, false, out)) return std::nullopt;
    return out;
}

std::u16string ProgramName(std::string_view hostName) { return DecodeKeepingBytes(hostName, true); }

std::optional<std::string> HostName(std::u16string_view name) {
    std::string out;
    if (!EncodeUnits(name, true, true, false, out)) return std::nullopt;
    return out;
}

std::string HostBytes(std::u16string_view text) {
    std::string out;
    EncodeUnits(text, true, true, true, out);
    return out;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned first = static_cast<unsigned char>(bytes[2 * i]);
        unsigned second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    return text;
}

std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    AppendUtf16(text, bigEndian, bytes);
    return bytes;
}

void AppendUtf16(std::u16string_view text, bool bigEndian, std::string& out) {
    std::size_t at = out.size();
    out.resize(at + 2 * text.size());
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        out[at++] = bigEndian ? high : low;
        out[at++] = bigEndian ? low : high;
    }
}

char16_t UpperCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    return c;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperCase(a[i]) != UpperCase(b[i])) return false;
    }
    return true;
}

}  // namespace platform
