#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_ops.h"
#include "platform/text_list.h"
#include "tests/text_list_test.h"

namespace fs = std::filesystem;
using platform::TextEncoding;
using platform::TextList;

namespace {

std::string AllAnsiBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n') bytes.push_back(static_cast<char>(b));
    }
    return bytes + "\r\n";
}

}  // namespace

TEST_F(TextListTest, EachEncodingComesBackByteForByte) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::u16string text;
    } cases[] = {
        {"utf-8 mark", "\xEF\xBB\xBF" "a\xC3\xB1" "\xF0\x9F\x98\x80\r\n", TextEncoding::kUtf8,
         u"a\u00F1\U0001F600\r\n"},
        {"utf-16le", std::string("\xFF\xFE" "a\0\xF1\0\x00\xD8\r\0\n\0", 12), TextEncoding::kUtf16Le,
         std::u16string(u"a\u00F1") + char16_t(0xD800) + u"\r\n"},
        {"utf-16be", std::string("\xFE\xFF\0a\0\xF1\r\x20\0\r\0\n", 12), TextEncoding::kUtf16Be, u"a\u00F1\u0D20\r\n"},
        {"ansi", AllAnsiBytes(), TextEncoding::kAnsi, u""},
        {"utf-8 without mark read as ansi", "\xC3\xB1\r\n", TextEncoding::kAnsi, u"\u00C3\u00B1\r\n"},
        {"mark only", "\xEF\xBB\xBF", TextEncoding::kUtf8, u""},
        {"empty", "", TextEncoding::kAnsi, u""},
        {"a nul inside", std::string("a\0b\r\nc\r\n", 8), TextEncoding::kAnsi, std::u16string(u"a\0b\r\nc\r\n", 8)},
    };
    const std::u16string path = C(u"in.xml");
    for (const Case& c : cases) {
        WriteFile(Host(path), c.bytes);
        TextList list;
        list.LoadFromFile(path);
        EXPECT_EQ(list.Encoding(), c.encoding) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(list.Text(), c.text) << c.name;
        }
        list.SaveToFile(path);
        EXPECT_EQ(ReadFile(Host(path)), c.bytes) << c.name;
    }
    // Windows-1252: 0x80 is the euro sign, 0x81 has no character and stays a C1 control.
    WriteFile(Host(path), "\x80\x81\x9F\r\n");
    TextList list;
    list.LoadFromFile(path);
    EXPECT_EQ(list.Text(), u"\u20AC\u0081\u0178\r\n");
}

// Set before the file takes its place, a time given needs no second step that
// a kill could leave undone.
TEST_F(TextListTest, AGivenTimeComesWithTheContent) {
    const platform::FileTime time{std::chrono::seconds(1'552'000'000)};
    for (const std::u16string& path : {C(u"old.xml"), C(u"new.xml")}) {
        if (path == C(u"old.xml")) WriteFile(Host(path), "viejo\r\n");
        TextList list;
        list.SetText(u"nuevo");
        list.SaveToFile(path, time);
        EXPECT_EQ(ReadFile(Host(path)), "nuevo\r\n") << Utf8(path);
        EXPECT_EQ(platform::LastWriteTime(path), time) << Utf8(path);
    }
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}

// Another writer's change between the load and the save is never
// overwritten: the save is refused as for a held file. Each change differs
// from what was read in one thing only: which file it is, its time, its size.
TEST_F(TextListTest, AFileChangedSinceTheLoadIsLeftToTheOtherWriter) {
    const std::u16string path = C(u"f.xml");
    const std::string inUse = "Cannot create file \"" + Utf8(path) +
                              "\". The process cannot access the file because it is being used by another process";
    const HostTime read = Utc(2018, 3, 5, 10, 15, 36), later = Utc(2018, 3, 5, 10, 15, 38);
    struct Case {
        const char* name;
        bool replaced;
        std::string bytes;
        HostTime written;
    } cases[] = {
        {"another file renamed into its place", true, "viejo\r\n", read},
        {"rewritten in place", false, "otro!\r\n", later},
        {"rewritten in place, its time put back", false, "otro texto\r\n", read},
    };
    for (const Case& c : cases) {
        WriteFile(Host(path), "viejo\r\n");
        ASSERT_TRUE(SetTimes(Host(path), read, read));
        TextList list;
        list.LoadFromFile(path);
        list.SetText(u"nuevo");

        const fs::path changed = c.replaced ? Host(C(u"otro.xml")) : Host(path);
        WriteFile(changed, c.bytes);
        ASSERT_TRUE(SetTimes(changed, read, c.written));
        if (c.replaced) fs::rename(changed, Host(path));

        EXPECT_EQ(ErrorOf([&] { list.SaveToFile(path); }), inUse) << c.name;
        EXPECT_EQ(ReadFile(Host(path)), c.bytes) << c.name;
        EXPECT_EQ(WriteTimeOf(Host(path)), c.written) << c.name;
        EXPECT_TRUE(Leftovers(DriveC()).empty()) << c.name;
    }

    // Gone since: it is not made again.
    TextList list;
    list.LoadFromFile(path);
    fs::remove(Host(path));
    EXPECT_EQ(ErrorOf([&] { list.SaveToFile(path); }), inUse);
    EXPECT_FALSE(Exists(Host(path)));

    // Unchanged, it is rewritten, once.
    WriteFile(Host(path), "viejo\r\n");
    list.LoadFromFile(path);
    list.SetText(u"nuevo");
    list.SaveToFile(path);
    EXPECT_EQ(ReadFile(Host(path)), "nuevo\r\n");
    EXPECT_EQ(ErrorOf([&] { list.SaveToFile(path); }), inUse);
    EXPECT_EQ(ReadFile(Host(path)), "nuevo\r\n");
}

TEST_F(TextListTest, EveryLineEndsInCrLf) {
    struct Case {
        std::string bytes, saved;
    } cases[] = {
        {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\r\r\n\n", "a\r\n\r\n\r\n"},
        {"\xEF\xBB\xBF" "x\ny", "\xEF\xBB\xBF" "x\r\ny\r\n"},
        {std::string("\xFF\xFE" "x\0\n\0", 6), std::string("\xFF\xFE" "x\0\r\0\n\0", 8)},
    };
    const std::u16string path = C(u"in.xml");
    for (const Case& c : cases) {
        WriteFile(Host(path), c.bytes);
        TextList list;
        list.LoadFromFile(path);
        list.SaveToFile(path);
        EXPECT_EQ(ReadFile(Host(path)), c.saved);
    }
    TextList list;
    list.SetText(u"uno\ndos");
    EXPECT_EQ(list.Text(), u"uno\r\ndos\r\n");
}

// A long text is decoded a piece at a time, in pieces of a power of two
// bytes: one may end inside a character, inside a surrogate pair or between
// the CR and the LF of a break, and the text must come out as it does whole.
// What an insertion saves, told from the bytes alone where it can be, is
// what decoding, inserting and saving gives; and it is not told where the
// text must be decoded.
TEST_F(TextListTest, AnInsertionToldFromTheBytesIsTheOneTheTextGives) {
    const std::string ascii = " xsi:x=\"1\" ";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t at;  // in the bytes after the mark
        bool told;
    } cases[] = {
        {"UTF-8, lines in CR LF", "\xEF\xBB\xBF<a \xC3\xB1>\r\n<b/>\r\n", 5, true},
        {"inside a UTF-8 character", "\xEF\xBB\xBF<a \xC3\xB1>\r\n", 4, false},
        {"every byte of the ANSI code page", "<a>\r\n" + std::string("\x80\x81\x8D\x9D\xA0\xFF", 6) + "\r\n", 3, true},
        {"a NUL in the text", std::string("<a>\0b\r\n", 7), 2, true},
        {"between CR and LF", "<a/>\r\n<b/>\r\n", 5, false},
        {"after the last line", "<a/>\r\n", 6, false},
        {"an LF alone", "<a>\n<b/>\r\n", 3, false},
        {"a CR alone", "<a>\r<b/>\r\n", 3, false},
        {"no break after the last line", "<a>\r\n<b/>", 3, false},
        {"UTF-16", std::string("\xFF\xFE<\0a\0>\0\r\0\n\0", 12), 2, false},
    };
    for (const Case& c : cases) {
        platform::TextFileBytes file = platform::TextFileOf(c.bytes, {});
        const std::optional<std::array<std::string_view, 3>> pieces = platform::InsertedInBytes(file, c.at, ascii);
        EXPECT_EQ(pieces.has_value(), c.told) << c.name;
        if (!pieces) continue;
        const std::string told = std::string((*pieces)[0]) + std::string((*pieces)[1]) + std::string((*pieces)[2]);
        // The text list's own way, where one character is one byte before at.
        TextList list;
        list.Load(std::move(file));
        std::u16string text = list.TakeText();
        const std::size_t position = c.bytes.starts_with("\xEF\xBB\xBF") && c.at > 4 ? c.at - 1 : c.at;
        text.insert(position, std::u16string(ascii.begin(), ascii.end()));
        list.SetText(std::move(text));
        EXPECT_EQ(told, platform::EncodeText(list.Text(), list.Encoding())) << c.name;
    }
}

TEST_F(TextListTest, ALongTextComesOutAsItDoesWhole) {
    const std::u16string path = C(u"largo.xml");
    for (std::u16string_view repeated : {u"\r\n", u"\r", u"\n", u"\u20AC", u"\u00F1", u"\U0001F600"}) {
        for (std::u16string_view head : {u"", u"x"}) {
            std::u16string text(head);
            while (text.size() < 1'200'000) text += repeated;
            for (TextEncoding encoding : {TextEncoding::kAnsi, TextEncoding::kUtf8, TextEncoding::kUtf16Le,
                                          TextEncoding::kUtf16Be}) {
                // Windows-1252 has no emoji.
                if (encoding == TextEncoding::kAnsi && repeated.size() == 2 && repeated[0] != u'\r') continue;
                const std::string bytes = platform::EncodeText(text, encoding);
                WriteFile(Host(path), bytes);
                TextList list;
                list.LoadFromFile(path);
                TextEncoding whole;
                EXPECT_TRUE(list.Text() == platform::JoinLines(platform::DecodeText(bytes, whole)))
                    << Utf8(std::u16string(head).append(repeated)) << ", encoding " << static_cast<int>(encoding);
            }
        }
    }
}

TEST_F(TextListTest, BytesThatDoNotDecodeWholeAreRefused) {
    const std::string noMapping = "No mapping for the Unicode character exists in the target multi-byte code page";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"overlong", "\xEF\xBB\xBF" "a\xC0\x80"},
        {"surrogate", "\xEF\xBB\xBF" "\xED\xA0\x80"},
        {"past U+10FFFF", "\xEF\xBB\xBF" "\xF4\x90\x80\x80"},
        {"cut off", "\xEF\xBB\xBF" "ab\xE2\x82"},
        {"odd utf-16le", std::string("\xFF\xFE" "a\0b", 5)},
        {"odd utf-16be", std::string("\xFE\xFF" "\0a\0", 5)},
    };
    const std::u16string good = C(u"good.xml"), bad = C(u"bad.xml");
    WriteFile(Host(good), "bueno\r\n");
    for (const Case& c : cases) {
        WriteFile(Host(bad), c.bytes);
        TextList list;
        list.LoadFromFile(good);
        EXPECT_EQ(ErrorOf([&] { list.LoadFromFile(bad); }), noMapping) << c.name;
        EXPECT_EQ(list.Text(), u"bueno\r\n") << c.name;
        EXPECT_EQ(ReadFile(Host(bad)), c.bytes) << c.name;
    }
    const std::u16string missing = C(u"missing.xml");
    EXPECT_EQ(ErrorOf([&] { TextList().LoadFromFile(missing); }),
              "Cannot open file \"" + Utf8(missing) + "\". The system cannot find the file specified");
}

// Root may write what Windows refuses: the layer's own check must say no.
TEST_F(TextListTest, SavingARefusedFileWritesNothing) {
    const std::u16string path = C(u"f.xml");
    const std::string denied = "Cannot create file \"" + Utf8(path) + "\". Access is denied";
    struct Case {
        const char* name;
        bool readOnly, hidden, system;
    } cases[] = {
        {"read-only", true, false, false},
        {"hidden", false, true, false},
        {"system", false, false, true},
    };
    for (const Case& c : cases) {
        WriteFile(Host(path), "viejo\r\n");
        ASSERT_TRUE(SetDosAttributes(Host(path), c.readOnly, c.hidden, c.system)) << c.name;
        TextList list;
        list.SetText(u"nuevo");
        EXPECT_EQ(ErrorOf([&] { list.SaveToFile(path); }), denied) << c.name;
        EXPECT_EQ(ReadFile(Host(path)), "viejo\r\n") << c.name;
        EXPECT_TRUE(Leftovers(DriveC()).empty()) << c.name;
        ASSERT_TRUE(SetDosAttributes(Host(path), false, false, false));
    }
}

TEST_F(TextListTest, AFullDiskLeavesTheFileWholeAndNoTemporaryFile) {
    std::optional<std::u16string> disk = SmallDisk();
    if (!disk) SKIP_WHERE_IT_CANNOT_RUN("no small disk here");
    const std::u16string path = *disk + u"\\f.xml";
    const std::string old = std::string(20000, 'v') + "\r\n";
    WriteFile(Host(path), old);

    // More than the whole disk holds, so it fills part way through.
    TextList list;
    list.SetText(std::u16string(300000, u'n'));
    EXPECT_EQ(ErrorOf([&] { list.SaveToFile(path); }), "Stream write error");
    EXPECT_EQ(ReadFile(Host(path)), old);
    EXPECT_TRUE(Leftovers(Host(*disk)).empty());
}
