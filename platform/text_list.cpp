#include "platform/text_list.h"

#include <optional>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/unicode.h"
#include "platform/whole_file.h"

namespace platform {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// An odd byte would be lost on the way back.
std::u16string DecodeWholeUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) throw NoMappingError();
    return DecodeUtf16(bytes, bigEndian);
}

}  // namespace

std::u16string DecodeText(std::string_view bytes, TextEncoding& encoding) {
    if (bytes.starts_with(kUtf8Mark)) {
        std::optional<std::u16string> text = DecodeUtf8(bytes.substr(kUtf8Mark.size()));
        if (!text) throw NoMappingError();
        encoding = TextEncoding::kUtf8;
        return std::move(*text);
    }
    if (bytes.starts_with(kUtf16LeMark)) {
        std::u16string text = DecodeWholeUtf16(bytes.substr(kUtf16LeMark.size()), false);
        encoding = TextEncoding::kUtf16Le;
        return text;
    }
    if (bytes.starts_with(kUtf16BeMark)) {
        std::u16string text = DecodeWholeUtf16(bytes.substr(kUtf16BeMark.size()), true);
        encoding = TextEncoding::kUtf16Be;
        return text;
    }
    encoding = TextEncoding::kAnsi;
    return DecodeAnsi(bytes);
}

std::string EncodeText(std::u16string_view text, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::kUtf8: {
            std::optional<std::string> bytes = EncodeUtf8(text);
            if (!bytes) throw NoMappingError();
            return std::string(kUtf8Mark) + *bytes;
        }
        case TextEncoding::kUtf16Le:
        case TextEncoding::kUtf16Be: {
            bool bigEndian = encoding == TextEncoding::kUtf16Be;
            return std::string(bigEndian ? kUtf16BeMark : kUtf16LeMark) + EncodeUtf16(text, bigEndian);
        }
        case TextEncoding::kAnsi: break;
    }
    // A "?" in place of a character would change the invoice; refuse instead.
    std::optional<std::string> bytes = EncodeAnsiExact(text);
    if (!bytes) throw NoMappingError();
    return std::move(*bytes);
}

std::u16string JoinLines(std::u16string_view text) {
    std::u16string joined;
    joined.reserve(text.size() + text.size() / 32 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            joined += u"\r\n";
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            joined += c;
        }
    }
    if (!joined.empty() && !joined.ends_with(u"\r\n")) joined += u"\r\n";
    return joined;
}

void TextList::LoadFromFile(std::u16string_view path) {
    TextEncoding encoding;
    std::u16string text = JoinLines(DecodeText(ReadWholeFile(path), encoding));
    text_ = std::move(text);
    encoding_ = encoding;
}

void TextList::SaveToFile(std::u16string_view path) const {
    RewriteWholeFile(path, EncodeText(text_, encoding_));
}

void TextList::SetText(std::u16string_view text) { text_ = JoinLines(text); }

}  // namespace platform
