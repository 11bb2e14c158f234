#include "platform/text_list.h"

#include <optional>
#include <tuple>
#include <utility>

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

// A code page that does not keep every byte (a multi-byte one) must give
// the same bytes back, or saving would change what the file said.
std::u16string DecodeWholeAnsi(std::string_view bytes) {
    std::u16string text = DecodeAnsi(bytes);
    if (!AnsiKeepsEveryByte() && EncodeAnsiExact(text) != bytes) throw NoMappingError();
    return text;
}

// The encoding the mark names, in the order the marks are tested, and the
// mark's size.
std::pair<TextEncoding, std::size_t> MarkOf(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark)) return {TextEncoding::kUtf8, kUtf8Mark.size()};
    if (bytes.starts_with(kUtf16LeMark)) return {TextEncoding::kUtf16Le, kUtf16LeMark.size()};
    if (bytes.starts_with(kUtf16BeMark)) return {TextEncoding::kUtf16Be, kUtf16BeMark.size()};
    return {TextEncoding::kAnsi, 0};
}

}  // namespace

std::u16string DecodeText(std::string_view bytes, TextEncoding& encoding) {
    auto [found, markSize] = MarkOf(bytes);
    std::string_view text = bytes.substr(markSize);
    std::u16string decoded;
    switch (found) {
        case TextEncoding::kUtf8: {
            std::optional<std::u16string> utf8 = DecodeUtf8(text);
            if (!utf8) throw NoMappingError();
            decoded = std::move(*utf8);
            break;
        }
        case TextEncoding::kUtf16Le:
        case TextEncoding::kUtf16Be: decoded = DecodeWholeUtf16(text, found == TextEncoding::kUtf16Be); break;
        case TextEncoding::kAnsi: decoded = DecodeWholeAnsi(text); break;
    }
    encoding = found;
    return decoded;
}

TextFileBytes ReadTextFile(std::u16string_view path) {
    TextFileBytes file;
    file.bytes = ReadWholeFile(path);
    std::tie(file.encoding, file.textStart) = MarkOf(file.bytes);
    std::string_view text = std::string_view(file.bytes).substr(file.textStart);
    bool whole = file.encoding == TextEncoding::kUtf8   ? IsValidUtf8(text)
                 : file.encoding == TextEncoding::kAnsi ? true
                                                        : text.size() % 2 == 0;
    if (!whole) throw NoMappingError();
    if (file.encoding == TextEncoding::kAnsi && !AnsiKeepsEveryByte()) DecodeWholeAnsi(text);
    return file;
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
    // Whole lines at a time: the text between two breaks is copied as it is.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        joined.append(text.substr(start, end - start));
        joined += u"\r\n";
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
    return joined;
}

void TextList::LoadFromFile(std::u16string_view path) { Load(ReadTextFile(path)); }

void TextList::Load(const TextFileBytes& file) {
    TextEncoding encoding;
    std::u16string text = JoinLines(DecodeText(file.bytes, encoding));
    text_ = std::move(text);
    encoding_ = encoding;
}

void TextList::SaveToFile(std::u16string_view path, std::optional<FileTime> lastWrite) const {
    RewriteWholeFile(path, EncodeText(text_, encoding_), lastWrite);
}

void TextList::SetText(std::u16string_view text) { text_ = JoinLines(text); }

}  // namespace platform
