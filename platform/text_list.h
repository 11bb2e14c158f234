#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_ops.h"
#include "platform/whole_file.h"

namespace platform {

enum class TextEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

// A text file's bytes as a text list reads them: the encoding its mark
// names, where the text begins after the mark, and already known to decode;
// the version of the file they were read from, when they were.
struct TextFileBytes {
    std::string bytes;
    TextEncoding encoding = TextEncoding::kAnsi;
    std::size_t textStart = 0;
    std::optional<FileVersion> version;
};

// Raises as LoadFromFile does: when the file cannot be read or its bytes do
// not decode whole.
TextFileBytes ReadTextFile(std::u16string_view path);

// The same for bytes already read from that version of a file.
TextFileBytes TextFileOf(std::string bytes, FileVersion version);

// A text held as lines, loaded from and saved to a whole file the way the
// toolkit's string list does it: the encoding comes from the byte-order mark
// (UTF-8, then UTF-16LE, then UTF-16BE; none means the ANSI code page) and is
// kept for saving; lines end at CR LF, a lone CR or a lone LF, and every
// line, the last one too, ends with CR LF in the text and in the file.
class TextList {
public:
    // Raises, leaving the list as it was, when the file cannot be read or its
    // bytes do not decode whole: invalid UTF-8 after a UTF-8 mark, or an odd
    // byte after a UTF-16 mark.
    void LoadFromFile(std::u16string_view path);

    // The same, from a file already read; its bytes go once decoded. The
    // text is decoded a piece at a time into room made once for all of it
    // and for an edit of a few thousand characters more, so that no second
    // copy of a big file's text is ever made.
    void Load(TextFileBytes file);

    // Writes the text in the remembered encoding, with its mark (see
    // RewriteWholeFile for how the file is kept whole and lastWrite). A text
    // loaded from a file, edited or not, goes only over that file as it was
    // read: a file changed, replaced or gone since, another path, or a second
    // save, is refused as a file another writer holds. A text never loaded
    // goes over whatever the path names.
    void SaveToFile(std::u16string_view path, std::optional<FileTime> lastWrite = std::nullopt) const;

    const std::u16string& Text() const { return text_; }

    // The text, moved out: the list is left empty, its encoding kept.
    std::u16string TakeText() { return std::exchange(text_, std::u16string()); }

    // A text whose lines all end in CR LF already (one taken and edited
    // within its lines) is kept as it is, without a copy. The file it was
    // loaded from stays the one it is saved over.
    void SetText(std::u16string text);

    TextEncoding Encoding() const { return encoding_; }

private:
    std::u16string text_;
    TextEncoding encoding_ = TextEncoding::kAnsi;
    std::optional<FileVersion> version_;
};

// The bytes that loading file, inserting ascii text (without line breaks) at
// byte at of its text (after the mark) and saving would write, where they
// can be told without decoding: the file is read byte for byte (an ANSI code
// page that keeps every byte) or as UTF-8, at falls between two characters,
// and every line ends in CR LF, before the insertion and after it. They are
// told as three pieces to write one after the other, the file's bytes
// before at, ascii, and the rest, so that a big file's are not copied: views
// into file's bytes and ascii. Nothing where the text must be decoded to tell.
std::optional<std::array<std::string_view, 3>> InsertedInBytes(const TextFileBytes& file, std::size_t at,
                                                               std::string_view ascii);

// The bytes of a file and back, mark included. Decoding raises as LoadFromFile
// does; encoding raises for a text the encoding cannot carry whole.
std::u16string DecodeText(std::string_view bytes, TextEncoding& encoding);
std::string EncodeText(std::u16string_view text, TextEncoding encoding);

// Every line break made CR LF, and CR LF after a last line that has none.
std::u16string JoinLines(std::u16string_view text);

}  // namespace platform
