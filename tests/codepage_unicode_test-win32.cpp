#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

using platform::DecodeAnsi;
using platform::EncodeAnsi;
using platform::EncodeAnsiExact;

namespace {

// Where the system's code page is another than Windows-1252 (a run under
// another locale); 1257, the one other that holds ā, is left out too.
bool OtherCodePage() { return ::GetACP() != 1252 && ::GetACP() != 1257; }

}  // namespace

TEST(OtherAnsiCodePage, ItIsTheSystemsOwn) {
    if (!OtherCodePage()) GTEST_SKIP() << "code page " << ::GetACP();
    // What the system makes of each byte that stands for one character alone.
    int checked = 0;
    for (int b = 0xA0; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        wchar_t wide[2];
        if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) != 1) continue;
        const std::u16string character(1, static_cast<char16_t>(wide[0]));
        EXPECT_EQ(DecodeAnsi(std::string(1, byte)), character) << "byte " << b;
        EXPECT_EQ(EncodeAnsiExact(character), std::string(1, byte)) << "byte " << b;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(OtherAnsiCodePage, NoLookAlikesAndOneMarkACharacter) {
    if (!OtherCodePage()) GTEST_SKIP() << "code page " << ::GetACP();
    EXPECT_EQ(EncodeAnsi(u"a\u0101b"), "a?b");
    EXPECT_FALSE(EncodeAnsiExact(u"a\u0101b"));
    EXPECT_EQ(EncodeAnsi(u"x\U0001F600y"), "x?y");
    EXPECT_FALSE(EncodeAnsiExact(u"x\U0001F600y"));
    EXPECT_EQ(EncodeAnsi(std::u16string(u"z") + char16_t(0xD800)), "z?");
}
