#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/unicode.h"
#include "platform/windows_names.h"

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

TEST(HostNames, EveryHostNameBecomesAWindowsNameAndComesBackByteForByte) {
    struct Case {
        std::string host;
        std::u16string name;
    } cases[] = {
        {"a\xC3\xB1o.xml", u"a\u00F1o.xml"},                       // UTF-8 as it is
        {"a\xF1o.xml", u"a\xDCF1o.xml"},                            // Latin-1: the byte escaped
        {"\xC3", u"\xDCC3"},                                        // cut off
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},                   // an encoded surrogate
        {"\"*:<>?\\|", u"\uF020\uF021\uF022\uF023\uF024\uF025\uF026\uF027"},
        {"\x01tab\tnl\n\x1F", u"\uF001tab\uF009nl\uF00A\uF01F"},
        {"\xEF\x80\xA2", u"\xDCEF\xDC80\xDCA2"},                   // a stand-in itself: never ":"
        {"\xEF\x80\xA8", u"\uF028"},                                // past the stand-ins
        {"\xF0\x9F\x80\xA2", u"\U0001F022"},                        // not U+F022
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ProgramName(c.host), c.name) << c.host;
        EXPECT_TRUE(platform::IsValidWindowsName(c.name)) << c.host;
        EXPECT_EQ(platform::HostName(c.name), c.host) << c.host;
        EXPECT_EQ(platform::HostBytes(c.name), c.host) << c.host;
    }
}

TEST(HostNames, ALoneSurrogateThatStandsForNoByteIsNoHostName) {
    for (char16_t c : {char16_t(0xD800), char16_t(0xDC00), char16_t(0xDC7F), char16_t(0xDD00)}) {
        const std::u16string name = u"a" + std::u16string(1, c);
        EXPECT_FALSE(platform::HostName(name)) << int(c);
        EXPECT_FALSE(platform::EncodeUtf8Escaped(name)) << int(c);
        EXPECT_EQ(platform::HostBytes(name), "a\xEF\xBF\xBD") << int(c);
    }
}

TEST(HostNames, PathsKeepTheirSeparatorsAndDrives) {
    const std::u16string path = u"C:\\a\xDCF1o\\b\u00F1.xml";
    EXPECT_EQ(platform::DecodeUtf8Escaped("C:\\a\xF1o\\b\xC3\xB1.xml"), path);
    EXPECT_EQ(platform::EncodeUtf8Escaped(path), "C:\\a\xF1o\\b\xC3\xB1.xml");
}

TEST(HostNames, TheAnsiCodePageShowsQuestionMarks) {
    EXPECT_EQ(EncodeAnsi(u"C:\\a\xDCF1o\uF022\uF025.xml"), "C:\\a?o??.xml");
}
