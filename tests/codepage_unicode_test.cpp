#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/unicode.h"

using platform::DecodeAnsi;
using platform::DecodeUtf8;
using platform::EncodeAnsi;
using platform::EncodeAnsiExact;
using platform::EncodeUtf8;

TEST(AnsiCodePage, EveryByteComesBackAsItWas) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::u16string text = DecodeAnsi(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(text[0x80], u'\u20AC');
    EXPECT_EQ(text[0x81], u'\u0081');
    EXPECT_EQ(text[0x9F], u'\u0178');
    EXPECT_EQ(text[0xE9], u'\u00E9');
    EXPECT_EQ(EncodeAnsi(text), all);
    EXPECT_EQ(EncodeAnsiExact(text), all);
    EXPECT_TRUE(platform::AnsiKeepsEveryByte());
}

TEST(AnsiCodePage, CharactersOutsideItBecomeQuestionMarks) {
    EXPECT_EQ(EncodeAnsi(u"a\u0101b"), "a?b");
    // Never the look-alike a system conversion would pick: A, L, -, 8.
    EXPECT_EQ(EncodeAnsi(u"\u0100\u0141\u2212\u221E"), "????");
    EXPECT_EQ(EncodeAnsi(u"x\U0001F600y"), "x?y");        // one character, one mark
    EXPECT_EQ(EncodeAnsi(std::u16string(u"z") + char16_t(0xD800)), "z?");
    EXPECT_EQ(EncodeAnsi(u"\u20AC\u00F1"), "\x80\xF1");
    EXPECT_FALSE(EncodeAnsiExact(u"a\u0101b"));
    EXPECT_FALSE(EncodeAnsiExact(u"x\U0001F600y"));
}

TEST(Utf8, ValidTextRoundTrips) {
    std::u16string text = u"a\u00F1\u20AC\U0001F600";
    std::optional<std::string> bytes = EncodeUtf8(text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(DecodeUtf8(*bytes), text);
}

TEST(Utf8, StrictDecodingRefusesMalformedBytes) {
    const char* cases[] = {
        "\xC0\x80",          // overlong NUL
        "\xE0\x80\xAF",      // overlong slash
        "\xF0\x82\x82\xAC",  // overlong euro
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5\x80\x80\x80",
        "ab\xE2\x82",        // cut off at the end
        "\xE2\x82z",         // cut off in the middle
        "\x80",              // stray continuation
    };
    for (const char* bytes : cases) EXPECT_FALSE(DecodeUtf8(bytes)) << bytes;
}

TEST(Utf8, LoneSurrogateCannotBeEncoded) {
    EXPECT_FALSE(EncodeUtf8(std::u16string(1, char16_t(0xDC00))));
    EXPECT_EQ(platform::ToUtf8Lossy(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Names, CompareWithoutRegardToCase) {
    EXPECT_TRUE(platform::EqualsIgnoreCase(u"Software\\Velmor", u"SOFTWARE\\VELMOR"));
    EXPECT_TRUE(platform::EqualsIgnoreCase(u"a\u00F1o", u"A\u00D1O"));
    EXPECT_FALSE(platform::EqualsIgnoreCase(u"tulvo", u"tulv"));
}
