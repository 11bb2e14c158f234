#pragma once

// What the targets check the code against, written from the standards and
// not from the code under test.
#include <cstddef>
#include <string>
#include <string_view>

namespace fuzz {

// UTF-8 as RFC 3629 has it: no overlong form, no surrogate, nothing past
// U+10FFFF, no sequence cut off.
inline bool IsStrictUtf8(std::string_view bytes) {
    std::size_t i = 0;
    auto in = [&](std::size_t at, unsigned char low, unsigned char high) {
        if (at >= bytes.size()) return false;
        unsigned char c = static_cast<unsigned char>(bytes[at]);
        return c >= low && c <= high;
    };
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (c < 0x80) {
            length = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (length > 1 && !in(i + 1, low, high)) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (!in(i + k, 0x80, 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

// Whether text holds a surrogate that is not half of a pair.
inline bool HasLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// The byte-order marks a text file may begin with, in the order they are tested.
enum class Mark { kNone, kUtf8, kUtf16Le, kUtf16Be };

inline Mark MarkOf(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return Mark::kUtf8;
    if (bytes.starts_with("\xFF\xFE")) return Mark::kUtf16Le;
    if (bytes.starts_with("\xFE\xFF")) return Mark::kUtf16Be;
    return Mark::kNone;
}

inline std::size_t MarkSize(Mark mark) { return mark == Mark::kNone ? 0 : mark == Mark::kUtf8 ? 3 : 2; }

// Whether a text list must refuse the bytes: they cannot come back as they are.
inline bool MustRefuse(std::string_view bytes) {
    Mark mark = MarkOf(bytes);
    std::string_view rest = bytes.substr(MarkSize(mark));
    if (mark == Mark::kUtf8) return !IsStrictUtf8(rest);
    return mark != Mark::kNone && rest.size() % 2 != 0;
}

// The text's code units after the mark: bytes one by one where the mark is
// none or UTF-8 (every line end and ASCII character is one byte there), else
// UTF-16 units.
inline std::u16string UnitsAfterMark(std::string_view bytes) {
    Mark mark = MarkOf(bytes);
    std::string_view rest = bytes.substr(MarkSize(mark));
    std::u16string units;
    if (mark == Mark::kUtf16Le || mark == Mark::kUtf16Be) {
        for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
            unsigned char a = static_cast<unsigned char>(rest[i]), b = static_cast<unsigned char>(rest[i + 1]);
            units.push_back(static_cast<char16_t>(mark == Mark::kUtf16Le ? a | b << 8 : a << 8 | b));
        }
    } else {
        for (char c : rest) units.push_back(static_cast<unsigned char>(c));
    }
    return units;
}

// Every line break (CR LF, a lone CR, a lone LF) as one LF, and an LF after a
// last line without one: two texts that differ in their line ends alone come
// out the same.
inline std::u16string OneLineEnd(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out.push_back(u'\n');
        } else {
            out.push_back(text[i]);
        }
    }
    if (!out.empty() && out.back() != u'\n') out.push_back(u'\n');
    return out;
}

// Whether every line of text ends with CR LF and no CR or LF stands alone.
inline bool AllLinesEndCrLf(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) return false;
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) return false;
    }
    return text.empty() || text.ends_with(u"\r\n");
}

}  // namespace fuzz
