#include "platform/text_list.h"

#include <algorithm>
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

// How much of a file is decoded at a time, even so that UTF-16 units stay
// whole: a piece's decoded copy is all that is made beside a loaded text.
constexpr std::size_t kPiece = 1 << 20;

// Room left after a loaded text, so that the stamp's repair inserts its
// attribute in place instead of into a copy of the whole text.
constexpr std::size_t kRoom = 4096;

bool IsUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be;
}

// A code page that does not keep every byte (a multi-byte one) must give
// the same bytes back, or saving would change what the file said.
std::u16string DecodeWholeAnsi(std::string_view bytes) {
    std::u16string text = DecodeAnsi(bytes);
    if (!AnsiKeepsEveryByte() && EncodeAnsiExact(text) != bytes) throw NoMappingError();
    return text;
}

// Bytes after the mark that begin with a character and end before one. An
// odd UTF-16 byte is the caller's to refuse.
std::u16string DecodePiece(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::kUtf8: {
            std::optional<std::u16string> text = DecodeUtf8(bytes);
            if (!text) throw NoMappingError();
            return std::move(*text);
        }
        case TextEncoding::kUtf16Le:
        case TextEncoding::kUtf16Be: return DecodeUtf16(bytes, encoding == TextEncoding::kUtf16Be);
        case TextEncoding::kAnsi: break;
    }
    return DecodeWholeAnsi(bytes);
}

// Where the piece that starts at `at` ends: kPiece bytes on, moved back to
// the first byte of a UTF-8 character; the whole rest in a code page whose
// characters may take more than one byte.
std::size_t PieceEnd(std::string_view bytes, std::size_t at, TextEncoding encoding) {
    if (bytes.size() - at <= kPiece || (encoding == TextEncoding::kAnsi && !AnsiKeepsEveryByte())) {
        return bytes.size();
    }
    std::size_t end = at + kPiece;
    if (encoding == TextEncoding::kUtf8) {
        // No more than three bytes follow a character's first.
        for (int back = 0; back < 3 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80; ++back) --end;
    }
    return end;
}

// Appends text, as many pieces as it comes in, with every line break made
// CR LF: a CR that ends a piece waits for the LF that may begin the next.
class LineJoiner {
public:
    explicit LineJoiner(std::u16string& out) : out_(out) {}

    void Append(std::u16string_view text) {
        std::size_t start = 0;
        if (pendingCr_ && !text.empty()) {
            pendingCr_ = false;
            out_ += u"\r\n";
            if (text.front() == u'\n') start = 1;
        }
        // Whole lines at a time: the text between two breaks is copied as it is.
        while (start < text.size()) {
            std::size_t end = text.find_first_of(u"\r\n", start);
            if (end == text.npos) {
                out_.append(text.substr(start));
                lineOpen_ = true;
                return;
            }
            out_.append(text.substr(start, end - start));
            lineOpen_ = false;
            if (text[end] == u'\r' && end + 1 == text.size()) {
                pendingCr_ = true;
                return;
            }
            out_ += u"\r\n";
            start = end + (text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        }
    }

    // CR LF after a last line that has none.
    void Finish() {
        if (pendingCr_ || lineOpen_) out_ += u"\r\n";
        pendingCr_ = lineOpen_ = false;
    }

private:
    std::u16string& out_;
    bool pendingCr_ = false;
    bool lineOpen_ = false;
};

// The text of the bytes after the mark with its lines joined, decoded a
// piece at a time into room made once for all of it.
std::u16string DecodeJoined(std::string_view bytes, TextEncoding encoding) {
    if (IsUtf16(encoding) && bytes.size() % 2 != 0) throw NoMappingError();
    // No encoding gives more units than bytes, and joining adds at most a
    // unit for each CR or LF (each holds such a byte) and a last CR LF.
    auto isBreak = [](char b) { return b == '\r' || b == '\n'; };
    const auto breaks = static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), isBreak));
    std::u16string joined;
    joined.reserve((IsUtf16(encoding) ? bytes.size() / 2 : bytes.size()) + breaks + 2 + kRoom);
    LineJoiner join(joined);
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = PieceEnd(bytes, at, encoding);
        join.Append(DecodePiece(bytes.substr(at, end - at), encoding));
        at = end;
    }
    join.Finish();
    return joined;
}

// Whether every line of text ends in CR LF, the last one too.
template <typename Char>
bool IsJoined(std::basic_string_view<Char> text) {
    if (!text.empty() && (text.size() < 2 || text[text.size() - 2] != Char('\r') || text.back() != Char('\n'))) {
        return false;
    }
    // Each break looked for alone, which finds it a block at a time: a set
    // of two is matched one character after the other.
    for (std::size_t i = text.find(Char('\n')); i != text.npos; i = text.find(Char('\n'), i + 1)) {
        if (i == 0 || text[i - 1] != Char('\r')) return false;
    }
    for (std::size_t i = text.find(Char('\r')); i != text.npos; i = text.find(Char('\r'), i + 1)) {
        if (i + 1 == text.size() || text[i + 1] != Char('\n')) return false;
    }
    return true;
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
    // An odd byte would be lost on the way back.
    if (IsUtf16(found) && text.size() % 2 != 0) throw NoMappingError();
    std::u16string decoded = DecodePiece(text, found);
    encoding = found;
    return decoded;
}

TextFileBytes ReadTextFile(std::u16string_view path) {
    FileVersion version;
    std::string bytes = ReadWholeFile(path, &version);
    return TextFileOf(std::move(bytes), version);
}

TextFileBytes TextFileOf(std::string bytes, FileVersion version) {
    TextFileBytes file;
    file.bytes = std::move(bytes);
    file.version = version;
    std::tie(file.encoding, file.textStart) = MarkOf(file.bytes);
    std::string_view text = std::string_view(file.bytes).substr(file.textStart);
    bool whole = file.encoding == TextEncoding::kUtf8   ? IsValidUtf8(text)
                 : file.encoding == TextEncoding::kAnsi ? true
                                                        : text.size() % 2 == 0;
    if (!whole) throw NoMappingError();
    if (file.encoding == TextEncoding::kAnsi && !AnsiKeepsEveryByte()) DecodeWholeAnsi(text);
    return file;
}

// Each mark and its text in one buffer, made once.
std::string EncodeText(std::u16string_view text, TextEncoding encoding) {
    std::string bytes;
    switch (encoding) {
        case TextEncoding::kUtf8:
            bytes = kUtf8Mark;
            if (!AppendUtf8(text, bytes)) throw NoMappingError();
            return bytes;
        case TextEncoding::kUtf16Le:
        case TextEncoding::kUtf16Be: {
            bool bigEndian = encoding == TextEncoding::kUtf16Be;
            bytes = bigEndian ? kUtf16BeMark : kUtf16LeMark;
            AppendUtf16(text, bigEndian, bytes);
            return bytes;
        }
        case TextEncoding::kAnsi: break;
    }
    // A "?" in place of a character would change the invoice; refuse instead.
    std::optional<std::string> ansi = EncodeAnsiExact(text);
    if (!ansi) throw NoMappingError();
    return std::move(*ansi);
}

std::u16string JoinLines(std::u16string_view text) {
    std::u16string joined;
    joined.reserve(text.size() + text.size() / 32 + 2);
    LineJoiner join(joined);
    join.Append(text);
    join.Finish();
    return joined;
}

void TextList::LoadFromFile(std::u16string_view path) { Load(ReadTextFile(path)); }

void TextList::Load(TextFileBytes file) {
    std::u16string text = DecodeJoined(std::string_view(file.bytes).substr(file.textStart), file.encoding);
    // The bytes go first: they, this text and the one the list held are
    // never all there at once.
    std::string().swap(file.bytes);
    text_ = std::move(text);
    encoding_ = file.encoding;
    version_ = file.version;
}

void TextList::SaveToFile(std::u16string_view path, std::optional<FileTime> lastWrite) const {
    RewriteWholeFile(path, EncodeText(text_, encoding_), lastWrite, version_);
}

void TextList::SetText(std::u16string text) {
    text_ = IsJoined<char16_t>(text) ? std::move(text) : JoinLines(text);
}

std::optional<std::array<std::string_view, 3>> InsertedInBytes(const TextFileBytes& file, std::size_t at,
                                                               std::string_view ascii) {
    // Each character one byte and back, or UTF-8 known whole, which comes
    // back as it was.
    const bool asRead = file.encoding == TextEncoding::kUtf8 ||
                        (file.encoding == TextEncoding::kAnsi && AnsiKeepsEveryByte());
    const std::string_view text = std::string_view(file.bytes).substr(file.textStart);
    auto continues = [&](std::size_t i) {
        return file.encoding == TextEncoding::kUtf8 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    if (!asRead || at > text.size() || continues(at) || ascii.find_first_of("\r\n") != ascii.npos) return std::nullopt;
    // Joined after the insertion, which brings no break, the joining changes
    // nothing: so it was joined before, and the insertion ends no line and
    // parts no CR from its LF.
    if (!IsJoined(text)) return std::nullopt;
    if (!ascii.empty() && (at == text.size() || (at > 0 && text[at - 1] == '\r' && text[at] == '\n'))) {
        return std::nullopt;
    }
    const std::string_view bytes(file.bytes);
    const std::size_t split = file.textStart + at;
    return std::array<std::string_view, 3>{bytes.substr(0, split), ascii, bytes.substr(split)};
}

}  // namespace platform
