#include "platform/reg_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/unicode.h"

namespace {

using platform::RegSection;
using platform::RegSections;
using platform::RegValue;

const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n";

std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
    return std::vector<std::uint8_t>(list.begin(), list.end());
}

std::vector<std::uint8_t> Sz(std::u16string_view text) {
    std::vector<std::uint8_t> data;
    for (char16_t c : text) {
        data.push_back(static_cast<std::uint8_t>(c & 0xFF));
        data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    data.insert(data.end(), {0, 0});
    return data;
}

std::string Utf16Le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

TEST(RegFileParse, RejectsWhatItDoesNotUnderstand) {
    const std::string cases[] = {
        "",
        "garbage",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=\"b\"\r\n",                 // no header
        " Windows Registry Editor Version 5.00\r\n",                         // header indented
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=\"cut off",          // cut-off string
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=\"C:\\temp\"\r\n",  // \t is no escape
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=\"b\" x\r\n",        // text after the string
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\nplain line\r\n",
        kHead + "[HKEY_CURRENT_USER\\Software]\r\n",                          // other root
        kHead + "[HKEY_LOCAL_MACHINE_X\\Software]\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\r\n",                          // no ]
        kHead + "[HKEY_LOCAL_MACHINE\\]\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\A\\\\B]\r\n",                           // empty component
        kHead + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\r\n",                     // key deletion
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=-\r\n",              // value deletion
        kHead + "\"a\"=\"b\"\r\n",                                            // value before section
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=dword:\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=dword:123456789\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=dword:12g4\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=hex:0g\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=hex:123\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=hex:01,,02\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=hex:01,\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=hex:01,\\",          // continuation cut off
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=hex(x):01\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=hex(2:01\r\n",
        kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=str:\"b\"\r\n",
        "Windows Registry Editor Version 5.00\r\n\xC3\x28\r\n",               // bad UTF-8
        Utf16Le(u"Windows Registry Editor Version 5.00\r\n") + "x",          // odd UTF-16 length
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(platform::ParseRegFile(text).has_value()) << text;
    }
}

TEST(RegFileParse, ReadsEveryValueForm) {
    const std::string text =
        "Windows Registry Editor Version 5.00  \n"
        "; a comment\n"
        "\n"
        "[hkey_local_machine]\n"
        "@=\"root\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor\\tulvo]\r\n"
        "@=\"default\"\r\n"
        "\"Dir\"=\"C:\\\\a \\\"b\\\"\\\\\"\r\n"
        "\"Empty\"=\"\"\r"
        "\"N\"=dword:0000002a\r\n"
        "\"Short\"=dword:A\r\n"
        "\"Bin\"=hex:de,AD, be ,ef\r\n"
        "\"Exp\"=hex(2):25,00,41,00,\\\r\n"
        "    25,00,00,00\r\n"
        "\"None\"=hex(0):\r\n"
        "\"Big\"=hex(1a):7\r\n"
        "\"quote\\\"d\"=\"x\"\r\n";
    auto parsed = platform::ParseRegFile(text);
    ASSERT_TRUE(parsed.has_value());
    RegSections expected = {
        {u"", {{u"", {platform::kRegSz, Sz(u"root")}}}},
        {u"SOFTWARE\\Velmor\\tulvo",
         {
             {u"", {platform::kRegSz, Sz(u"default")}},
             {u"Dir", {platform::kRegSz, Sz(u"C:\\a \"b\"\\")}},
             {u"Empty", {platform::kRegSz, Sz(u"")}},
             {u"N", {platform::kRegDword, Bytes({0x2a, 0, 0, 0})}},
             {u"Short", {platform::kRegDword, Bytes({0x0a, 0, 0, 0})}},
             {u"Bin", {platform::kRegBinary, Bytes({0xde, 0xad, 0xbe, 0xef})}},
             {u"Exp", {platform::kRegExpandSz, Sz(u"%A%")}},
             {u"None", {platform::kRegNone, {}}},
             {u"Big", {0x1a, Bytes({7})}},
             {u"quote\"d", {platform::kRegSz, Sz(u"x")}},
         }},
    };
    EXPECT_EQ(*parsed, expected);
}

TEST(RegFileParse, MergesRepeatedSectionsAndValuesWithoutRegardToCase) {
    auto parsed = platform::ParseRegFile(kHead +
                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor]\r\n\"a\"=\"1\"\r\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                                         "[HKEY_LOCAL_MACHINE\\software\\VELMOR]\r\n\"A\"=\"2\"\r\n\"b\"=\"3\"\r\n");
    ASSERT_TRUE(parsed.has_value());
    RegSections expected = {
        {u"SOFTWARE\\Velmor", {{u"a", {platform::kRegSz, Sz(u"2")}}, {u"b", {platform::kRegSz, Sz(u"3")}}}},
        {u"Software\\Other", {}},
    };
    EXPECT_EQ(*parsed, expected);
}

TEST(RegFileParse, ReadsUtf16WithMarkAndUtf8WithMark) {
    const std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELMOR\\TULVO]\r\n"
        u"\"DirBitacora\"=\"D:\\\\bit\u00e1cora\\\\\"\r\n";
    RegSections expected = {
        {u"SOFTWARE\\VELMOR\\TULVO", {{u"DirBitacora", {platform::kRegSz, Sz(u"D:\\bit\u00e1cora\\")}}}},
    };
    auto fromUtf16 = platform::ParseRegFile(Utf16Le(text));
    ASSERT_TRUE(fromUtf16.has_value());
    EXPECT_EQ(*fromUtf16, expected);

    auto fromUtf8 = platform::ParseRegFile("\xEF\xBB\xBF" + *platform::EncodeUtf8(text));
    ASSERT_TRUE(fromUtf8.has_value());
    EXPECT_EQ(*fromUtf8, expected);

    // A lone surrogate could never be written back: the store is not ours to keep.
    EXPECT_FALSE(platform::ParseRegFile(Utf16Le(text + u"\"x" + char16_t(0xD800) + u"\"=\"1\"\r\n")));
}

TEST(RegFileParse, ReadsAHugeValue) {
    const std::u16string big(1 << 20, u'x');
    auto parsed = platform::ParseRegFile(kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"big\"=\"" +
                                         std::string(big.begin(), big.end()) + "\"\r\n");
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ(parsed->front().values.front().value.data, Sz(big));
}

TEST(RegFileSerialize, WritesTheExportFormat) {
    RegSections sections = {
        {u"SOFTWARE\\Velmor\\tulvo",
         {
             {u"ModoReg", {platform::kRegSz, Sz(u"2")}},
             {u"", {platform::kRegSz, Sz(u"a\\\"b\"")}},
             {u"N", {platform::kRegDword, Bytes({0x2a, 0x01, 0, 0x80})}},
             {u"Bin", {platform::kRegBinary, Bytes({0xde, 0x0a})}},
             {u"Exp", {platform::kRegExpandSz, Sz(u"%A%")}},
         }},
        {u"", {}},
    };
    EXPECT_EQ(*platform::SerializeRegFile(sections),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor\\tulvo]\r\n"
              "\"ModoReg\"=\"2\"\r\n"
              "@=\"a\\\\\\\"b\\\"\"\r\n"
              "\"N\"=dword:8000012a\r\n"
              "\"Bin\"=hex:de,0a\r\n"
              "\"Exp\"=hex(2):25,00,41,00,25,00,00,00\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE]\r\n"
              "\r\n");
}

TEST(RegFileSerialize, RoundTripsWhatAQuotedStringCannotHold) {
    RegSections sections = {
        {u"SOFTWARE\\B\u00fcro",
         {
             {u"unterminated", {platform::kRegSz, Bytes({'a', 0})}},
             {u"odd", {platform::kRegSz, Bytes({'a', 0, 0})}},
             {u"empty", {platform::kRegSz, {}}},
             {u"inner zero", {platform::kRegSz, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0})}},
             {u"two zeros", {platform::kRegSz, Bytes({'a', 0, 0, 0, 0, 0})}},
             {u"line break", {platform::kRegSz, Sz(u"a\r\nb")}},
             {u"lone surrogate", {platform::kRegSz, Sz(u"\xD800")}},
             {u"text \u00e9", {platform::kRegSz, Sz(u"\u00e9\U0001F600")}},
             {u"short dword", {platform::kRegDword, Bytes({1, 2})}},
             {u"long dword", {platform::kRegDword, Bytes({1, 2, 3, 4, 5})}},
             {u"big type", {0xffffffff, Bytes({1})}},
             {u"none", {platform::kRegNone, {}}},
         }},
    };
    auto bytes = platform::SerializeRegFile(sections);
    ASSERT_TRUE(bytes.has_value());
    auto parsed = platform::ParseRegFile(*bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, sections);
}

TEST(RegFileSerialize, RefusesNamesThatCannotBeWritten) {
    const RegSections cases[] = {
        {{u"SOFTWARE\\a\nb", {}}},
        {{u"SOFTWARE\\", {}}},
        {{u"SOFTWARE\\\\X", {}}},
        {{u"SOFTWARE\\\xD800", {}}},
        {{u"SOFTWARE", {{u"a\rb", {platform::kRegSz, Sz(u"")}}}}},
        {{u"SOFTWARE", {{u"\xDC00", {platform::kRegSz, Sz(u"")}}}}},
    };
    for (const auto& sections : cases) {
        EXPECT_FALSE(platform::SerializeRegFile(sections).has_value()) << sections.front().path.size();
    }
}

}  // namespace
