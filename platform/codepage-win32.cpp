#include "platform/codepage.h"

#include <climits>
#include <stdexcept>

#include "platform/handle-win32.h"
#include "platform/unicode.h"
#include "platform/windows1252.h"

namespace platform {

namespace {

constexpr UINT kWindows1252 = 1252;

// Read once: the code page of the process's start, whatever changes later.
UINT AnsiCodePage() {
    static const UINT codePage = ::GetACP();
    return codePage;
}

// The system's conversions count in int.
int Length(std::size_t size) {
    if (size > INT_MAX) throw std::length_error("text too long for the ANSI code page");
    return static_cast<int>(size);
}

std::u16string Decode(std::string_view bytes) {
    if (bytes.empty()) return {};
    const UINT codePage = AnsiCodePage();
    const int length = Length(bytes.size());
    int size = ::MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), size);
    return FromWide(text);
}

// Without the look-alikes the system picks by default (a for ā, 8 for ∞);
// *lost tells whether any character did not map.
std::string EncodeWithoutLookAlikes(std::u16string_view text, bool* lost) {
    *lost = false;
    if (text.empty()) return {};
    const UINT codePage = AnsiCodePage();
    const std::wstring wide = Wide(text);
    const int length = Length(wide.size());
    BOOL usedDefault = FALSE;
    int size = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, "?", nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, bytes.data(), size, "?", &usedDefault);
    *lost = usedDefault || size == 0;
    return bytes;
}

// The units of the character that starts at i: two for a surrogate pair.
std::size_t CharacterUnits(std::u16string_view text, std::size_t i) {
    return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

// The UTF-8 code page, which takes no flags against look-alikes: every
// character maps but a lone surrogate.
std::string EncodeUtf8WithSubstitutes(std::u16string_view text) {
    std::u16string whole(text);
    for (std::size_t i = 0; i < whole.size(); i += CharacterUnits(whole, i)) {
        if (CharacterUnits(whole, i) == 1 && (IsHighSurrogate(whole[i]) || IsLowSurrogate(whole[i]))) whole[i] = u'?';
    }
    return *EncodeUtf8(whole);
}

}  // namespace

std::u16string DecodeAnsi(std::string_view bytes) {
    if (AnsiCodePage() == kWindows1252) return Decode1252(bytes);
    return Decode(bytes);
}

std::string EncodeAnsi(std::u16string_view text) {
    if (AnsiCodePage() == kWindows1252) return Encode1252(text);
    if (AnsiCodePage() == CP_UTF8) return EncodeUtf8WithSubstitutes(text);
    bool lost;
    std::string bytes = EncodeWithoutLookAlikes(text, &lost);
    if (!lost) return bytes;
    // The system gives a "?" for each unit, two for a surrogate pair: one
    // character at a time gives one for each character.
    bytes.clear();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t units = CharacterUnits(text, i);
        std::string character = EncodeWithoutLookAlikes(text.substr(i, units), &lost);
        bytes += lost ? "?" : character;
        i += units;
    }
    return bytes;
}

std::optional<std::string> EncodeAnsiExact(std::u16string_view text) {
    if (AnsiCodePage() == kWindows1252) return Encode1252Exact(text);
    if (AnsiCodePage() == CP_UTF8) return EncodeUtf8(text);
    bool lost;
    std::string bytes = EncodeWithoutLookAlikes(text, &lost);
    if (lost || Decode(bytes) != text) return std::nullopt;
    return bytes;
}

bool AnsiKeepsEveryByte() {
    static const bool keeps = [] {
        if (AnsiCodePage() == kWindows1252) return true;
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            wchar_t unit[2];
            if (::MultiByteToWideChar(AnsiCodePage(), MB_ERR_INVALID_CHARS, byte.data(), 1, unit, 2) != 1) {
                return false;
            }
            bool lost;
            if (EncodeWithoutLookAlikes(std::u16string(1, static_cast<char16_t>(unit[0])), &lost) != byte || lost) {
                return false;
            }
        }
        return true;
    }();
    return keeps;
}

}  // namespace platform
