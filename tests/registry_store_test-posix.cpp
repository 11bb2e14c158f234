#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "support/registry_store.h"
#include "tests/prefix_test-posix.h"
#include "tests/registry_store_test.h"

namespace {

namespace fs = std::filesystem;
using namespace support;

const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string k32 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmor\\tulvo]\r\n";
const std::string k64 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor\\tulvo]\r\n";
const std::vector<std::string> kPrefixWithStore{"dosdevices", "drive_c", "system.reg"};

// The stand-in's HKEY_LOCAL_MACHINE is a file of the prefix: what it holds,
// and that nothing else is left beside it.
class RegistryStoreFileTest : public PrefixTest {
protected:
    std::string Store() const { return ReadFile(StorePath()); }

    std::vector<std::string> PrefixEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Prefix())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static void SetMode(const fs::path& path, fs::perms perms) { fs::permissions(path, perms); }

    // A start with every write refused, which leaves the store and the prefix
    // as they were.
    void ExpectWritesRefused() {
        const std::string before = Store();
        const auto entries = PrefixEntries();
        ExpectAStartWithoutWriteRights();
        EXPECT_EQ(Store(), before);
        EXPECT_EQ(PrefixEntries(), entries);
    }
};

TEST_F(RegistryStoreFileTest, AFirstStartWritesBothViewsAndNothingElse) {
    IniciaModosReg();
    const std::string probe = Utf8(LeeRegStr(u"tulvo", u"prueba"));
    ASSERT_FALSE(probe.empty());
    const std::string values = "\"prueba\"=\"" + probe + "\"\r\n\"ModoReg\"=\"2\"\r\n\r\n";
    EXPECT_EQ(Store(), kHead + k32 + values + k64 + values);
    EXPECT_EQ(PrefixEntries(), kPrefixWithStore);

    const std::string stored = Store();
    IniciaModosReg();
    EXPECT_EQ(Store(), stored);
}

TEST_F(RegistryStoreFileTest, AValueNameTheStoreCannotHoldRaisesOnlyFromTheStringWrite) {
    // UTF-8 cannot hold it: the key opens, the value cannot be stored.
    const std::u16string unwritable = u"bad\xD800";
    try {
        EscribeRegStr64(u"tulvo", unwritable, u"1");
        ADD_FAILURE() << "no error for an unwritable name";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), u"Failed to set data for '" + unwritable + u"'");
    }
    EXPECT_NO_THROW(EscribeRegInt(u"tulvo", unwritable, 5));
}

TEST_F(RegistryStoreFileTest, WritesRefusedByAReadOnlyStore) {
    WriteFile(StorePath(), kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"a\"=\"b\"\r\n");
    SetMode(StorePath(), fs::perms(0444));
    ExpectWritesRefused();
}

TEST_F(RegistryStoreFileTest, WritesRefusedByAReadOnlyPrefixWithoutStore) {
    SetMode(Prefix(), fs::perms(0555));
    ExpectWritesRefused();
    EXPECT_FALSE(Exists(StorePath()));
}

TEST_F(RegistryStoreFileTest, ReadOnlyStoreKeepsAModeWrittenEarlier) {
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

TEST_F(RegistryStoreFileTest, AModeWithoutViewWantsFullAccessSoAReadOnlyStoreReadsNothing) {
    WriteFile(StorePath(), kHead + k32 + "\"ModoReg\"=\"3\"\r\n\"DirBitacora\"=\"D:\\\\32\"\r\n");
    SetMode(StorePath(), fs::perms(0444));
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 3);
    EXPECT_EQ(LeeRegStr(u"tulvo", u"DirBitacora"), u"");
    EXPECT_EQ(LeeDirBitacora(), kDefaultDir);
}

TEST_F(RegistryStoreFileTest, HandWrittenStoreIsHonouredAndKeepsItsCase) {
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

// A store that is a link stays one: the file the links lead to takes each
// change, in its own folder. Once that file is gone the store reads as
// missing and takes no write: nothing is made in its place.
TEST_F(RegistryStoreFileTest, AStoreThatIsALinkStaysALink) {
    const fs::path shared = Root() / "compartido";
    WriteFile(shared / "hklm.reg", kHead + k32 + "\"Otro\"=\"1\"\r\n");
    fs::create_symlink("hklm.reg", shared / "enlace");
    fs::create_symlink("../compartido/enlace", StorePath());

    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 2);
    EXPECT_EQ(LeeDirBitacora(), kDefaultDir);
    const std::string stored = ReadFile(shared / "hklm.reg");
    EXPECT_NE(stored.find("\"Otro\"=\"1\"\r\n\"prueba\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"DirBitacora\""), std::string::npos) << stored;
    EXPECT_EQ(fs::read_symlink(StorePath()), "../compartido/enlace");
    EXPECT_EQ(fs::read_symlink(shared / "enlace"), "hklm.reg");
    EXPECT_EQ(PrefixEntries(), kPrefixWithStore);
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 2);

    fs::remove(shared / "hklm.reg");
    ExpectAStartWithoutWriteRights();
    EXPECT_FALSE(Exists(shared / "hklm.reg"));
    EXPECT_TRUE(fs::is_symlink(StorePath()));
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
}

TEST_F(RegistryStoreFileTest, UnparseableStoreIsNeverOverwritten) {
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
        EXPECT_EQ(PrefixEntries(), kPrefixWithStore);
    }
}

TEST_F(RegistryStoreFileTest, KeyHandlesFollowTheStore) {
    using namespace platform;
    WriteFile(StorePath(), kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\r\n");
    const RegValue one{kRegSz, {'1', 0, 0, 0}};

    // A key that only has subkeys in the store gets its own section once it holds a value.
    auto a = OpenLocalMachineKey(u"software\\a", kKeyWrite | kKeyWow64_64Key, false);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->SetValue(u"v", one));
    EXPECT_EQ(Store(), kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
                               "\"v\"=\"1\"\r\n\r\n");

    // A key removed behind an open handle comes back with the next value.
    auto c = OpenLocalMachineKey(u"Software\\C", kKeyWrite | kKeyWow64_64Key, true);
    ASSERT_TRUE(c);
    WriteFile(StorePath(), kHead);
    EXPECT_FALSE(c->QueryValue(u"v"));
    EXPECT_TRUE(c->SetValue(u"v", one));
    EXPECT_EQ(c->QueryValue(u"V"), one);
}

TEST_F(RegistryStoreFileTest, ConcurrentWritersLoseNoChange) {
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
    EXPECT_EQ(PrefixEntries(), kPrefixWithStore);
}

}  // namespace
