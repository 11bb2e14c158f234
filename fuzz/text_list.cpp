// The text list's encodings: bytes to text and back, and text to bytes and back.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz/oracle.h"
#include "fuzz/sandbox.h"
#include "platform/text_list.h"
#include "platform/unicode.h"

namespace {

using platform::TextEncoding;

// Puts the platform's encoding in the oracle's terms so that the two can be compared; ANSI, which
// has no mark, falls out of the switch to kNone.
fuzz::Mark MarkFor(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::kUtf8: return fuzz::Mark::kUtf8;
        case TextEncoding::kUtf16Le: return fuzz::Mark::kUtf16Le;
        case TextEncoding::kUtf16Be: return fuzz::Mark::kUtf16Be;
        case TextEncoding::kAnsi: break;
    }
    return fuzz::Mark::kNone;
}

std::size_t LineBreaks(std::u16string_view text) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR counts only when no LF follows, so CR LF is one break, counted at its LF:
        // "a\r\nb\rc\n" has three.
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) ++breaks;
    }
    return breaks;
}

std::u16string WithoutLineEnds(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c != u'\r' && c != u'\n') out.push_back(c);
    }
    return out;
}

// Loading gives lines that end in CR LF, the last one too, and takes away or
// adds nothing but line ends.
void CheckJoined(std::u16string_view decoded, std::u16string_view joined) {
    fuzz::Expect(fuzz::AllLinesEndCrLf(joined), "a joined line does not end in CR LF");
    fuzz::Expect(WithoutLineEnds(decoded) == WithoutLineEnds(joined), "joining changed more than line ends");
    // Text after the last break is a line too, and joining must end it: "a\nb" has one break but
    // two lines, so the joined text needs two breaks. Empty text has none and must stay without
    // any.
    std::size_t lines = LineBreaks(decoded) +
                        (!decoded.empty() && decoded.back() != u'\r' && decoded.back() != u'\n' ? 1 : 0);
    fuzz::Expect(LineBreaks(joined) == lines, "joining changed the number of lines");
    fuzz::Expect(platform::JoinLines(joined) == joined, "joining twice changed the text");
}

// Compares the platform's decoding with the oracle's verdict on the same bytes, then passes them
// through a TextList. Refusal is checked both ways: an exception is accepted only where the oracle
// demands one, and a normal return only where it does not.
void BytesToTextToBytes(std::string_view bytes) {
    const bool refuse = fuzz::MustRefuse(bytes);
    std::string_view rest = bytes.substr(fuzz::MarkSize(fuzz::MarkOf(bytes)));
    // The UTF-8 checks run on whatever follows the mark, even when the mark names another encoding
    // or there is none, so every input exercises them.
    fuzz::Expect(platform::IsValidUtf8(rest) == platform::DecodeUtf8(rest).has_value(),
                 "IsValidUtf8 and DecodeUtf8 disagree");
    fuzz::Expect(platform::IsValidUtf8(rest) == fuzz::IsStrictUtf8(rest), "UTF-8 is not read strictly");

    TextEncoding encoding = TextEncoding::kAnsi;
    std::u16string text;
    try {
        text = platform::DecodeText(bytes, encoding);
    } catch (const std::exception&) {
        fuzz::Expect(refuse, "bytes that decode whole were refused");
        return;
    }
    fuzz::Expect(!refuse, "bytes that cannot come back whole were decoded");
    fuzz::Expect(MarkFor(encoding) == fuzz::MarkOf(bytes), "the encoding is not the one the mark names");
    if (encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be) {
        // Each unit takes two bytes, so 8 bytes after the mark must give 4 units; text cut short
        // at a zero unit would fail here.
        fuzz::Expect(text.size() == rest.size() / 2, "UTF-16 units were lost (a NUL?)");
    }
    fuzz::Expect(platform::EncodeText(text, encoding) == bytes, "decoded and encoded again, the bytes differ");

    platform::TextFileBytes file;
    file.bytes = bytes;
    file.encoding = encoding;
    // The list gets the whole file, mark included, and textStart tells it where the text begins.
    file.textStart = fuzz::MarkSize(fuzz::MarkOf(bytes));
    platform::TextList list;
    list.Load(file);
    fuzz::Expect(list.Encoding() == encoding, "the list does not keep the encoding");
    CheckJoined(text, list.Text());
    // What the list would save reads back as the list's text.
    TextEncoding saved;
    // The joined text may differ from the decoded text in its line ends, so it needs a round trip
    // of its own. The left side of && runs first, which sets saved before it is compared.
    fuzz::Expect(platform::DecodeText(platform::EncodeText(list.Text(), encoding), saved) == list.Text() &&
                     saved == encoding,
                 "the list's text does not come back from its file");
}

// Tries one text in all four encodings. A refusal ends the check for that encoding only, and the
// loop goes on with the next.
void TextToBytesToText(std::u16string_view text) {
    for (TextEncoding encoding :
         {TextEncoding::kAnsi, TextEncoding::kUtf8, TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
        std::string bytes;
        try {
            bytes = platform::EncodeText(text, encoding);
        } catch (const std::exception&) {
            // ANSI may refuse any text here, UTF-8 only one with a lone surrogate, and the UTF-16
            // encodings none.
            fuzz::Expect(encoding == TextEncoding::kAnsi || (encoding == TextEncoding::kUtf8 &&
                                                             fuzz::HasLoneSurrogate(text)),
                         "a text the encoding can carry was refused");
            continue;
        }
        fuzz::Expect(encoding != TextEncoding::kUtf8 || !fuzz::HasLoneSurrogate(text),
                     "a lone surrogate went into UTF-8");
        // An ANSI text that begins with the characters of a mark reads as that mark.
        if (encoding == TextEncoding::kAnsi && fuzz::MarkOf(bytes) != fuzz::Mark::kNone) continue;
        TextEncoding found;
        fuzz::Expect(platform::DecodeText(bytes, found) == text && found == encoding,
                     "encoded and decoded again, the text differs");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BytesToTextToBytes(bytes);
    // The same input serves again as raw UTF-16 units, which brings in texts that decoding the
    // bytes might not give, such as ones with lone surrogates.
    TextToBytesToText(fuzz::Units(bytes));
    return 0;
}
