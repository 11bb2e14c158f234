#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/registry_store.h"
#include "tests/registry_store_test.h"
#include "tests/scratch.h"

namespace {

using namespace support;

constexpr wchar_t kTulvo[] = L"Software\\Velmor\\tulvo";

// A string value as the machine's registry holds it, read without the layer.
std::optional<std::wstring> MachineString(REGSAM view, const wchar_t* path, const wchar_t* name) {
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t text[256] = {};
    DWORD type = 0;
    DWORD size = sizeof text - sizeof text[0];
    LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::wstring(text);
}

// How many values the program's key holds in one view; -1 without the key.
int MachineValueCount(REGSAM view) {
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTulvo, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return -1;
    DWORD values = 0;
    LONG rc = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                                 nullptr, nullptr);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS ? static_cast<int>(values) : -1;
}

void PutMachineString(REGSAM view, const wchar_t* name, const std::wstring& text) {
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTulvo, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    LONG rc = ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    ASSERT_EQ(rc, ERROR_SUCCESS);
}

// The program's key in one view, made when missing, with a DACL that lets
// everyone read it and nobody change it: HKEY_LOCAL_MACHINE as a user without
// rights sees it. Wine runs us as administrator, so the refusal has to come
// from the key itself. The handle kept open was granted WRITE_DAC before, so
// the key gets a DACL that allows everything back at the end, and the fixture
// can delete it.
class ReadOnlyKey {
public:
    explicit ReadOnlyKey(REGSAM view) {
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTulvo, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key_,
                              nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot make the key";
            return;
        }
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = nullptr;
        alignas(DWORD) BYTE aclBytes[128];
        ACL* acl = reinterpret_cast<ACL*>(aclBytes);
        bool made = ::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone) &&
                    ::InitializeAcl(acl, sizeof aclBytes, ACL_REVISION) &&
                    ::AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone);
        if (everyone) ::FreeSid(everyone);
        EXPECT_TRUE(made);
        EXPECT_EQ(SetDacl(acl), ERROR_SUCCESS);

        HKEY probe;
        LONG rc = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTulvo, 0, KEY_SET_VALUE | view, &probe);
        if (rc == ERROR_SUCCESS) ::RegCloseKey(probe);
        EXPECT_EQ(rc, ERROR_ACCESS_DENIED) << "the DACL does not refuse writing";
    }
    ~ReadOnlyKey() {
        if (!key_) return;
        // A null DACL: everyone may do anything.
        EXPECT_EQ(SetDacl(nullptr), ERROR_SUCCESS);
        ::RegCloseKey(key_);
    }
    ReadOnlyKey(const ReadOnlyKey&) = delete;
    ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;

private:
    LONG SetDacl(ACL* acl) {
        SECURITY_DESCRIPTOR descriptor;
        if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)) {
            return static_cast<LONG>(::GetLastError());
        }
        return ::RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, &descriptor);
    }

    HKEY key_ = nullptr;
};

using RegistryStoreWin32Test = ScratchTest;

// The machine's registry keeps the 64-bit and the 32-bit view apart, and the
// program writes and reads each one where the other programs of the machine
// find it: the 32-bit view is what the 64-bit view shows under
// Software\Wow6432Node.
TEST_F(RegistryStoreWin32Test, TheTwoViewsAreApartAndThe32BitOneIsWow6432Node) {
    const wchar_t* wow64Node = L"Software\\Wow6432Node\\Velmor\\tulvo";

    ASSERT_TRUE(EscribeRegStr64(u"tulvo", u"vista", u"64"));
    EXPECT_EQ(MachineString(KEY_WOW64_64KEY, kTulvo, L"vista"), L"64");
    EXPECT_EQ(MachineString(KEY_WOW64_32KEY, kTulvo, L"vista"), std::nullopt);
    EXPECT_EQ(MachineString(KEY_WOW64_64KEY, wow64Node, L"vista"), std::nullopt);

    ASSERT_TRUE(EscribeRegStr32(u"tulvo", u"vista", u"32"));
    EXPECT_EQ(MachineString(KEY_WOW64_32KEY, kTulvo, L"vista"), L"32");
    EXPECT_EQ(MachineString(KEY_WOW64_64KEY, wow64Node, L"vista"), L"32");
    EXPECT_EQ(MachineString(KEY_WOW64_64KEY, kTulvo, L"vista"), L"64");

    // Values written by another program are read from the view the mode names;
    // a mode without a view reads the 32-bit one, as a 32-bit program does.
    PutMachineString(KEY_WOW64_64KEY, L"otro", L"de 64");
    PutMachineString(KEY_WOW64_32KEY, L"otro", L"de 32");
    const struct {
        int mode;
        std::u16string expected;
    } reads[] = {{1, u"de 32"}, {2, u"de 64"}, {3, u"de 32"}};
    for (const auto& read : reads) {
        ModoRegLee = read.mode;
        EXPECT_EQ(LeeRegStr(u"tulvo", u"otro"), read.expected) << "mode " << read.mode;
    }
}

// Without a stored mode, a key nobody may write leaves what the program does
// without rights: both modes 1, the default log folder, and not one value
// written, with no error on the way.
TEST_F(RegistryStoreWin32Test, AKeyNobodyMayWriteStoresNothingAndTheDefaultsServe) {
    ReadOnlyKey key32(KEY_WOW64_32KEY);
    ReadOnlyKey key64(KEY_WOW64_64KEY);

    ExpectAStartWithoutWriteRights();
    EXPECT_EQ(MachineValueCount(KEY_WOW64_32KEY), 0);
    EXPECT_EQ(MachineValueCount(KEY_WOW64_64KEY), 0);
}

// A mode stored by a run that could write is read back; the views' modes read
// with read rights, a mode without a view wants every right and reads nothing.
TEST_F(RegistryStoreWin32Test, AKeyNobodyMayWriteKeepsTheModeStoredEarlier) {
    const struct {
        const wchar_t* stored;
        int mode;
        std::u16string dir;
    } cases[] = {{L"2", 2, u"D:\\guardada"}, {L"1", 1, u"D:\\guardada"}, {L"3", 3, kDefaultDir}};
    for (const auto& c : cases) {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            PutMachineString(view, L"ModoReg", c.stored);
            PutMachineString(view, L"DirBitacora", L"D:\\guardada");
        }
        ReadOnlyKey key32(KEY_WOW64_32KEY);
        ReadOnlyKey key64(KEY_WOW64_64KEY);
        ModoRegLee = ModoRegEscribe = 0;

        EXPECT_NO_THROW(IniciaModosReg());
        EXPECT_EQ(ModoRegLee, c.mode);
        EXPECT_EQ(ModoRegEscribe, c.mode);
        EXPECT_EQ(LeeDirBitacora(), c.dir) << "mode " << c.mode;
        EXPECT_EQ(MachineValueCount(KEY_WOW64_32KEY), 2);
        EXPECT_EQ(MachineValueCount(KEY_WOW64_64KEY), 2);
    }
}

}  // namespace
