#include "support/registry_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "tests/temp_prefix.h"

namespace {

namespace fs = std::filesystem;
using namespace support;

const std::u16string kDefaultDir = u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\";
const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string k32 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmor\\tulvo]\r\n";
const std::string k64 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor\\tulvo]\r\n";

std::string Utf8(const std::u16string& text) { return platform::ToUtf8Lossy(text); }

class RegistryStoreTest : public PrefixTest {
protected:
    std::string Store() const { return ReadFile(StorePath()); }

    std::vector<std::string> PrefixEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Prefix())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static void SetMode(const std::string& path, fs::perms perms) { fs::permissions(path, perms); }

    // What every refused write leaves: both modes 1, the default log folder,
    // and no error.
    void ExpectWritesRefused() {
        const std::string before = Store();
        const auto entries = PrefixEntries();
        EXPECT_NO_THROW(IniciaModosReg());
        EXPECT_EQ(ModoRegLee, 1);
        EXPECT_EQ(ModoRegEscribe, 1);
        std::u16string dir;
        EXPECT_NO_THROW(dir = LeeDirBitacora());
        EXPECT_EQ(dir, kDefaultDir);
        EXPECT_FALSE(EscribeRegStr64(u"tulvo", u"x", u"1"));
        EXPECT_FALSE(EscribeRegStr32(u"tulvo", u"x", u"1"));
        EXPECT_EQ(Store(), before);
        EXPECT_EQ(PrefixEntries(), entries);
    }
};

TEST_F(RegistryStoreTest, LeeRegIntGrammar) {
    const struct {
        std::u16string text;
        int expected;
    } cases[] = {
        {u"2", 2},          {u" 2 ", 2},           {u"\t2\r\n", 2},        {u"+2", 2},
        {u"$2", 2},         {u"0x2", 2},           {u"0X2", 2},            {u"x2", 2},
        {u"X1f", 31},       {u"$aBc", 0xabc},      {u"00012", 12},         {u"-5", -5},
        {u"-$2", -2},       {u"2147483647", INT_MAX}, {u"-2147483648", INT_MIN}, {u"2147483648", -1},
        {u"-2147483649", -1}, {u"99999999999", -1}, {u"$7FFFFFFF", INT_MAX}, {u"$FFFFFFFE", -2},
        {u"$100000000", -1}, {u"$000000002", 2},  {u"a", -1},           {u"", -1},              {u"   ", -1},
        {u"2 3", -1},       {u"2a", -1},           {u"0x", -1},            {u"$", -1},
        {u"-", -1},         {u"- 2", -1},          {u"+-2", -1},           {u"0x2g", -1},
        {u"$-2", -1},       {u"\u0662", -1},       {u"2\u00a0", -1},
    };
    for (const auto& c : cases) {
        EscribeRegStr(u"tulvo", u"n", c.text);
        EXPECT_EQ(LeeRegInt(u"tulvo", u"n"), c.expected) << Utf8(c.text);
    }
    EXPECT_EQ(LeeRegInt(u"tulvo", u"missing"), -1);
}

TEST_F(RegistryStoreTest, ReadsStringDataAsStored) {
    WriteFile(StorePath(), kHead + k64 +
                               "\"sz\"=\"\"\r\n"
                               "\"bin\"=hex:\r\n"
                               "\"exp0\"=hex(2):\r\n"
                               "\"dword0\"=hex(4):\r\n"
                               "\"exp\"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00\r\n"
                               "\"inner zero\"=hex(1):61,00,00,00,62,00,00,00\r\n"
                               "\"unterminated\"=hex(1):61,00,62,00\r\n"
                               "\"odd\"=hex(1):61,00,62\r\n");
    const struct {
        std::u16string name;
        std::u16string expected;
    } cases[] = {
        {u"sz", u""},           {u"bin", u""}, {u"exp0", u""}, {u"dword0", u""}, {u"exp", u"%TMP%"},
        {u"inner zero", u"a"}, {u"unterminated", u"ab"}, {u"odd", u"a"}, {u"SZ", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeeRegStr(u"tulvo", c.name), c.expected) << Utf8(c.name);
    }
}

TEST_F(RegistryStoreTest, ErrorsReachOnlyTheStringFunctions) {
    WriteFile(StorePath(), kHead + k64 + "\"n\"=dword:00000002\r\n\"b\"=hex:01\r\n");
    for (const std::u16string name : {u"n", u"b"}) {
        try {
            LeeRegStr(u"tulvo", name);
            ADD_FAILURE() << "no error for " << Utf8(name);
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), u"Invalid data type for '" + name + u"'");
        }
        EXPECT_EQ(LeeRegInt(u"tulvo", name), -1);
    }

    // A name UTF-8 cannot hold opens the key but cannot be stored.
    const std::u16string unwritable = u"bad\xD800";
    try {
        EscribeRegStr64(u"tulvo", unwritable, u"1");
        ADD_FAILURE() << "no error for an unwritable name";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), u"Failed to set data for '" + unwritable + u"'");
    }
    EXPECT_NO_THROW(EscribeRegInt(u"tulvo", unwritable, 5));
}

TEST_F(RegistryStoreTest, StartUpWithWritesAllowedStoresModeAndProbeInBothViews) {
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 2);
    EXPECT_EQ(ModoRegEscribe, 2);

    const std::string probe = Utf8(LeeRegStr(u"tulvo", u"prueba"));
    ASSERT_FALSE(probe.empty());
    const std::string values = "\"prueba\"=\"" + probe + "\"\r\n\"ModoReg\"=\"2\"\r\n\r\n";
    EXPECT_EQ(Store(), kHead + k32 + values + k64 + values);
    EXPECT_EQ(PrefixEntries(), (std::vector<std::string>{"dosdevices", "drive_c", "system.reg"}));

    // A later start reads the stored mode back without probing again.
    const std::string stored = Store();
    ModoRegLee = ModoRegEscribe = 0;
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 2);
    EXPECT_EQ(ModoRegEscribe, 2);
    EXPECT_EQ(Store(), stored);
}

TEST_F(RegistryStoreTest, StoredModeIsReadFromThe32BitView) {
    const std::string text = kHead + k32 + "\"ModoReg\"=\" 1 \"\r\n\r\n" + k64 + "\"ModoReg\"=\"2\"\r\n";
    WriteFile(StorePath(), text);
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 1);
    EXPECT_EQ(ModoRegEscribe, 1);
    EXPECT_EQ(Store(), text);
}

TEST_F(RegistryStoreTest, WritesRefusedByAReadOnlyStore) {
    WriteFile(StorePath(), kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"a\"=\"b\"\r\n");
    SetMode(StorePath(), fs::perms(0444));
    ExpectWritesRefused();
}

TEST_F(RegistryStoreTest, WritesRefusedByAReadOnlyPrefixWithoutStore) {
    SetMode(Prefix(), fs::perms(0555));
    ExpectWritesRefused();
    EXPECT_FALSE(Exists(StorePath()));
}

TEST_F(RegistryStoreTest, ReadOnlyStoreKeepsAModeWrittenEarlier) {
    IniciaModosReg();
    SetMode(StorePath(), fs::perms(0444));
    const std::string stored = Store();
    ModoRegLee = ModoRegEscribe = 0;

    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 2);
    EXPECT_EQ(ModoRegEscribe, 2);
    EXPECT_EQ(LeeDirBitacora(), kDefaultDir);
    EXPECT_EQ(Store(), stored);
}

TEST_F(RegistryStoreTest, EmptyLogFolderSettingIsReplacedByTheDefault) {
    WriteFile(StorePath(), kHead + k32 + "\"DirBitacora\"=\"\"\r\n\r\n" + k64 + "\"DirBitacora\"=\"\"\r\n\r\n");
    EXPECT_EQ(LeeDirBitacora(), kDefaultDir);
    const std::string line = "\"DirBitacora\"=\"C:\\\\inetpub\\\\wwwroot\\\\rudodoro\\\\bitacora\\\\\"\r\n\r\n";
    EXPECT_EQ(Store(), kHead + k32 + line + k64 + line);

    EscribeRegStr(u"tulvo", u"DirBitacora", u"D:\\logs");
    EXPECT_EQ(LeeDirBitacora(), u"D:\\logs");
    ModoRegLee = 1;
    EXPECT_EQ(LeeDirBitacora(), u"D:\\logs");
}

TEST_F(RegistryStoreTest, HandWrittenStoreIsHonouredAndKeepsItsCase) {
    const std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\VELMOR\\TULVO]\r\n"
        u"\"MODOREG\"=\"2\"\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELMOR\\TULVO]\r\n"
        u"\"Otro\"=\"se queda\"\r\n"
        u"\"DIRBITACORA\"=\"\"\r\n"
        u"\"Ultimo\"=dword:00000007\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : text) utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    WriteFile(StorePath(), utf16);

    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 2);
    EXPECT_EQ(LeeDirBitacora(), kDefaultDir);
    EscribeRegStr(u"nuevo", u"v", u"1");

    // The value new to the 32-bit key takes the name as given.
    const std::string dir = "=\"C:\\\\inetpub\\\\wwwroot\\\\rudodoro\\\\bitacora\\\\\"\r\n";
    EXPECT_EQ(Store(), kHead +
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\VELMOR\\TULVO]\r\n"
                           "\"MODOREG\"=\"2\"\r\n\"DirBitacora\"" + dir + "\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELMOR\\TULVO]\r\n"
                           "\"Otro\"=\"se queda\"\r\n\"DIRBITACORA\"" + dir +
                           "\"Ultimo\"=dword:00000007\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELMOR\\nuevo]\r\n\"v\"=\"1\"\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\VELMOR\\nuevo]\r\n\"v\"=\"1\"\r\n\r\n");
}

TEST_F(RegistryStoreTest, UnparseableStoreIsNeverOverwritten) {
    const std::string cases[] = {
        kHead + k32 + "\"ModoReg\"=\"2\"\r\n\r\n" + k64 + "\"DirBitacora\"=\"D:\\\\lo",  // cut off
        "\x01\x02 nothing like a registry file \xFF\r\n",
        "",
    };
    for (const std::string& text : cases) {
        WriteFile(StorePath(), text);
        IniciaModosReg();
        EXPECT_EQ(ModoRegLee, 1);
        EXPECT_EQ(ModoRegEscribe, 1);
        EXPECT_EQ(LeeDirBitacora(), kDefaultDir);
        EXPECT_FALSE(EscribeRegStr64(u"tulvo", u"x", u"1"));
        EXPECT_EQ(Store(), text);
        EXPECT_EQ(PrefixEntries(), (std::vector<std::string>{"dosdevices", "drive_c", "system.reg"}));
    }
}

TEST_F(RegistryStoreTest, AModeThatIsNoNumberStartsAProbe) {
    WriteFile(StorePath(), kHead + k32 + "\"ModoReg\"=\"dos\"\r\n");
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 2);
    EXPECT_EQ(ModoRegEscribe, 2);
    EXPECT_NE(Store().find("\"prueba\"="), std::string::npos);
    ModoRegLee = 1;
    EXPECT_EQ(LeeRegInt(u"tulvo", u"ModoReg"), 2);
}

TEST_F(RegistryStoreTest, AHugeValueIsReadWholeAndKeptByLaterWrites) {
    const std::string big(1 << 20, 'x');
    WriteFile(StorePath(), kHead + k64 + "\"DirBitacora\"=\"" + big + "\"\r\n");
    EXPECT_EQ(LeeDirBitacora(), std::u16string(big.size(), u'x'));
    EXPECT_TRUE(EscribeRegStr64(u"tulvo", u"otro", u"1"));
    EXPECT_EQ(LeeDirBitacora(), std::u16string(big.size(), u'x'));
}

TEST_F(RegistryStoreTest, ModeWithoutViewReadsWithFullAccessFromThe32BitView) {
    const std::string text = kHead + k32 + "\"ModoReg\"=\"3\"\r\n\"DirBitacora\"=\"D:\\\\32\"\r\n\r\n" + k64 +
                             "\"DirBitacora\"=\"D:\\\\64\"\r\n";
    WriteFile(StorePath(), text);
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 3);
    EXPECT_EQ(ModoRegEscribe, 3);
    EXPECT_EQ(LeeDirBitacora(), u"D:\\32");

    // Nothing is written in this mode, not even the default.
    EXPECT_EQ(LeeRegStrDef(u"tulvo", u"falta", u"def"), u"def");
    EXPECT_EQ(Store(), text);

    SetMode(StorePath(), fs::perms(0444));
    EXPECT_EQ(LeeRegStr(u"tulvo", u"DirBitacora"), u"");
    EXPECT_EQ(LeeDirBitacora(), kDefaultDir);
}

TEST_F(RegistryStoreTest, KeyHandlesFollowTheStore) {
    using namespace platform;
    WriteFile(StorePath(), kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\r\n");
    const RegValue one{REG_SZ, {'1', 0, 0, 0}};

    EXPECT_FALSE(OpenLocalMachineKey(u"Software\\Missing", KEY_READ | KEY_WOW64_64KEY, false));
    EXPECT_FALSE(OpenLocalMachineKey(u"Software\\A", KEY_READ | KEY_WOW64_32KEY, false));
    EXPECT_TRUE(OpenLocalMachineKey(u"Software\\WOW6432Node", KEY_READ | KEY_WOW64_64KEY, false));

    // A key that only has subkeys in the store gets its own section once it holds a value.
    auto a = OpenLocalMachineKey(u"software\\a", KEY_WRITE | KEY_WOW64_64KEY, false);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->SetValue(u"v", one));
    EXPECT_EQ(Store(), kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
                               "\"v\"=\"1\"\r\n\r\n");

    // A key removed behind an open handle comes back with the next value.
    auto c = OpenLocalMachineKey(u"Software\\C", KEY_WRITE | KEY_WOW64_64KEY, true);
    ASSERT_TRUE(c);
    WriteFile(StorePath(), kHead);
    EXPECT_FALSE(c->QueryValue(u"v"));
    EXPECT_TRUE(c->SetValue(u"v", one));
    EXPECT_EQ(c->QueryValue(u"V"), one);

    auto readOnly = OpenLocalMachineKey(u"Software\\C", KEY_READ | KEY_WOW64_64KEY, false);
    ASSERT_TRUE(readOnly);
    EXPECT_FALSE(readOnly->SetValue(u"w", one));
    EXPECT_FALSE(readOnly->QueryValue(u"w"));
}

TEST_F(RegistryStoreTest, ConcurrentWritersLoseNoChange) {
    constexpr int kEach = 40;
    EscribeRegStr64(u"tulvo", u"start", u"1");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const char16_t* who = child == 0 ? u"child" : u"parent";
    bool allWritten = true;
    for (int i = 0; i < kEach; ++i) {
        allWritten = EscribeRegStr64(u"tulvo", who + platform::DecodeUtf8(std::to_string(i)).value(), u"x") &&
                     allWritten;
    }
    if (child == 0) ::_exit(allWritten ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(allWritten);

    for (const std::u16string prefix : {u"child", u"parent"}) {
        for (int i = 0; i < kEach; ++i) {
            const std::u16string name = prefix + platform::DecodeUtf8(std::to_string(i)).value();
            EXPECT_EQ(LeeRegStr(u"tulvo", name), u"x") << Utf8(name);
        }
    }
    EXPECT_EQ(PrefixEntries(), (std::vector<std::string>{"dosdevices", "drive_c", "system.reg"}));
}

}  // namespace
