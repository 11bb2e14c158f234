#include "platform/registry.h"

#include "platform/handle-win32.h"

namespace platform {

struct RegKey::Open {
    explicit Open(HKEY key) : key(key) {}
    ~Open() { ::RegCloseKey(key); }
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;

    HKEY key;
};

std::optional<RegValue> RegKey::QueryValue(std::u16string_view name) const {
    const std::wstring valueName = Wide(name);
    DWORD type = kRegNone;
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(open_->key, valueName.c_str(), nullptr, &type, nullptr, &size);
    RegValue value;
    // Another writer may make the value longer between one call and the next.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        value.data.resize(size);
        status = ::RegQueryValueExW(open_->key, valueName.c_str(), nullptr, &type, value.data.data(), &size);
        if (status == ERROR_SUCCESS) {
            value.data.resize(size);
            value.type = type;
            return value;
        }
    }
    return std::nullopt;
}

// A key opened without the right to set values refuses on its own.
bool RegKey::SetValue(std::u16string_view name, const RegValue& value) const {
    return ::RegSetValueExW(open_->key, Wide(name).c_str(), 0, value.type, value.data.data(),
                            static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

std::optional<RegKey> OpenLocalMachineKey(std::u16string_view path, std::uint32_t access, bool create) {
    // The program keeps its settings where the 32-bit program it stands for
    // does, whatever it was built as, unless the caller names a view.
    REGSAM rights = access;
    if ((access & (kKeyWow64_64Key | kKeyWow64_32Key)) == 0) rights |= KEY_WOW64_32KEY;
    const std::wstring subKey = Wide(path);
    HKEY key;
    LSTATUS status = create ? ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr,
                                                REG_OPTION_NON_VOLATILE, rights, nullptr, &key, nullptr)
                            : ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, rights, &key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return RegKey(std::make_shared<const RegKey::Open>(key));
}

}  // namespace platform
