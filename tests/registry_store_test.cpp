#include "support/registry_store.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/registry.h"
#include "tests/registry_store_test.h"
#include "tests/scratch.h"

namespace {

using namespace support;
using platform::RegString;
using platform::RegValue;

constexpr char16_t kTulvo[] = u"Software\\Velmor\\tulvo";
constexpr std::uint32_t k32 = platform::kKeyWow64_32Key;
constexpr std::uint32_t k64 = platform::kKeyWow64_64Key;

// What an earlier run or another program left in one view of the program's key.
void Put(std::uint32_t view, std::u16string_view name, const RegValue& value) {
    auto key = platform::OpenLocalMachineKey(kTulvo, platform::kKeyWrite | view, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->SetValue(name, value)) << Utf8(name);
}

std::optional<RegValue> Get(std::uint32_t view, std::u16string_view name) {
    auto key = platform::OpenLocalMachineKey(kTulvo, platform::kKeyRead | view, false);
    if (!key) return std::nullopt;
    return key->QueryValue(name);
}

using RegistryStoreTest = ScratchTest;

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
    const struct {
        std::u16string name;
        RegValue stored;
        std::u16string expected;
    } cases[] = {
        {u"sz", {platform::kRegSz, {}}, u""},
        {u"bin", {platform::kRegBinary, {}}, u""},
        {u"exp0", {platform::kRegExpandSz, {}}, u""},
        {u"dword0", {platform::kRegDword, {}}, u""},
        {u"exp", {platform::kRegExpandSz, {'%', 0, 'T', 0, 'M', 0, 'P', 0, '%', 0, 0, 0}}, u"%TMP%"},
        {u"inner zero", {platform::kRegSz, {'a', 0, 0, 0, 'b', 0, 0, 0}}, u"a"},
        {u"unterminated", {platform::kRegSz, {'a', 0, 'b', 0}}, u"ab"},
        {u"odd", {platform::kRegSz, {'a', 0, 'b'}}, u"a"},
    };
    for (const auto& c : cases) Put(k64, c.name, c.stored);
    for (const auto& c : cases) EXPECT_EQ(LeeRegStr(u"tulvo", c.name), c.expected) << Utf8(c.name);
    EXPECT_EQ(LeeRegStr(u"tulvo", u"EXP"), u"%TMP%");
}

TEST_F(RegistryStoreTest, ErrorsReachOnlyTheStringFunctions) {
    Put(k64, u"n", {platform::kRegDword, {2, 0, 0, 0}});
    Put(k64, u"b", {platform::kRegBinary, {1}});
    for (const std::u16string name : {u"n", u"b"}) {
        try {
            LeeRegStr(u"tulvo", name);
            ADD_FAILURE() << "no error for " << Utf8(name);
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), u"Invalid data type for '" + name + u"'");
        }
        EXPECT_EQ(LeeRegInt(u"tulvo", name), -1);
    }
}

TEST_F(RegistryStoreTest, StartUpWithWritesAllowedStoresModeAndProbeInBothViews) {
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 2);
    EXPECT_EQ(ModoRegEscribe, 2);
    EXPECT_EQ(Get(k32, u"ModoReg"), RegString(u"2"));
    EXPECT_EQ(Get(k64, u"ModoReg"), RegString(u"2"));
    ASSERT_TRUE(Get(k64, u"prueba"));
    EXPECT_EQ(Get(k32, u"prueba"), Get(k64, u"prueba"));
    const int probe = LeeRegInt(u"tulvo", u"prueba");
    EXPECT_GE(probe, 0);
    EXPECT_LT(probe, 1000);

    // A later start reads the stored mode back without probing again.
    Put(k32, u"prueba", RegString(u"marca"));
    Put(k64, u"prueba", RegString(u"marca"));
    ModoRegLee = ModoRegEscribe = 0;
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 2);
    EXPECT_EQ(ModoRegEscribe, 2);
    EXPECT_EQ(Get(k32, u"prueba"), RegString(u"marca"));
    EXPECT_EQ(Get(k64, u"prueba"), RegString(u"marca"));
}

TEST_F(RegistryStoreTest, StoredModeIsReadFromThe32BitView) {
    Put(k32, u"ModoReg", RegString(u" 1 "));
    Put(k64, u"ModoReg", RegString(u"2"));
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 1);
    EXPECT_EQ(ModoRegEscribe, 1);
    // Nothing probed, nothing stored again.
    EXPECT_EQ(Get(k32, u"ModoReg"), RegString(u" 1 "));
    EXPECT_EQ(Get(k64, u"ModoReg"), RegString(u"2"));
    EXPECT_FALSE(Get(k32, u"prueba"));
    EXPECT_FALSE(Get(k64, u"prueba"));
}

TEST_F(RegistryStoreTest, AModeThatIsNoNumberStartsAProbe) {
    Put(k32, u"ModoReg", RegString(u"dos"));
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 2);
    EXPECT_EQ(ModoRegEscribe, 2);
    EXPECT_TRUE(Get(k64, u"prueba"));
    EXPECT_EQ(Get(k32, u"ModoReg"), RegString(u"2"));
}

TEST_F(RegistryStoreTest, EmptyLogFolderSettingIsReplacedByTheDefault) {
    Put(k32, u"DirBitacora", RegString(u""));
    Put(k64, u"DirBitacora", RegString(u""));
    EXPECT_EQ(LeeDirBitacora(), kDefaultDir);
    EXPECT_EQ(Get(k32, u"DirBitacora"), RegString(kDefaultDir));
    EXPECT_EQ(Get(k64, u"DirBitacora"), RegString(kDefaultDir));

    EscribeRegStr(u"tulvo", u"DirBitacora", u"D:\\logs");
    EXPECT_EQ(LeeDirBitacora(), u"D:\\logs");
    ModoRegLee = 1;
    EXPECT_EQ(LeeDirBitacora(), u"D:\\logs");
}

TEST_F(RegistryStoreTest, AHugeValueIsReadWholeAndKeptByLaterWrites) {
    const std::u16string big(1 << 20, u'x');
    Put(k64, u"DirBitacora", RegString(big));
    EXPECT_EQ(LeeDirBitacora(), big);
    EXPECT_TRUE(EscribeRegStr64(u"tulvo", u"otro", u"1"));
    EXPECT_EQ(LeeDirBitacora(), big);
}

TEST_F(RegistryStoreTest, ModeWithoutViewReadsThe32BitViewAndWritesNothing) {
    Put(k32, u"ModoReg", RegString(u"3"));
    Put(k32, u"DirBitacora", RegString(u"D:\\32"));
    Put(k64, u"DirBitacora", RegString(u"D:\\64"));
    IniciaModosReg();
    EXPECT_EQ(ModoRegLee, 3);
    EXPECT_EQ(ModoRegEscribe, 3);
    EXPECT_EQ(LeeDirBitacora(), u"D:\\32");

    // Not even the default.
    EXPECT_EQ(LeeRegStrDef(u"tulvo", u"falta", u"def"), u"def");
    EXPECT_FALSE(Get(k32, u"falta"));
    EXPECT_FALSE(Get(k64, u"falta"));
}

TEST_F(RegistryStoreTest, KeysOpenInTheirViewWithTheirRights) {
    using namespace platform;
    const RegValue one = RegString(u"1");

    // A missing key is not made unless asked for.
    EXPECT_FALSE(OpenLocalMachineKey(u"Software\\Velmor\\Falta", kKeyWrite | kKeyWow64_64Key, false));
    EXPECT_FALSE(OpenLocalMachineKey(u"Software\\Velmor\\Falta", kKeyRead | kKeyWow64_64Key, false));
    ASSERT_TRUE(OpenLocalMachineKey(u"Software\\Velmor\\A\\B", kKeyWrite | kKeyWow64_64Key, true));
    EXPECT_TRUE(OpenLocalMachineKey(u"software\\velmor\\a", kKeyRead | kKeyWow64_64Key, false));
    EXPECT_FALSE(OpenLocalMachineKey(u"Software\\Velmor\\A", kKeyRead | kKeyWow64_32Key, false));
    EXPECT_TRUE(OpenLocalMachineKey(u"Software\\WOW6432Node", kKeyRead | kKeyWow64_64Key, false));

    // A handle reads the registry anew: it sees what another handle wrote after it was opened.
    auto reader = OpenLocalMachineKey(u"Software\\Velmor\\C", kKeyRead | kKeyWow64_64Key, true);
    auto writer = OpenLocalMachineKey(u"Software\\Velmor\\C", kKeyWrite | kKeyWow64_64Key, false);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(reader->QueryValue(u"v"));
    EXPECT_TRUE(writer->SetValue(u"v", one));
    EXPECT_EQ(reader->QueryValue(u"V"), one);

    // Opened to read, it writes nothing.
    EXPECT_FALSE(reader->SetValue(u"w", one));
    EXPECT_FALSE(reader->QueryValue(u"w"));
}

}  // namespace
