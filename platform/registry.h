#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Access rights, view flags and value types, with their Windows values.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_WOW64_64KEY = 0x0100;
inline constexpr std::uint32_t KEY_WOW64_32KEY = 0x0200;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

struct RegValue {
    std::uint32_t type = REG_NONE;
    std::vector<std::uint8_t> data;
    bool operator==(const RegValue&) const = default;
};

// A REG_SZ value: the UTF-16LE text followed by one zero character.
RegValue RegString(std::u16string_view text);

// An open key of HKEY_LOCAL_MACHINE in one view. Every call reads the store
// anew, so it sees what another copy of the program wrote meanwhile.
class RegKey {
public:
    // Nothing when the value does not exist (or the store can no longer be read).
    std::optional<RegValue> QueryValue(std::u16string_view name) const;

    // False when the change could not be stored, or the key was opened
    // without the right to set values.
    bool SetValue(std::u16string_view name, const RegValue& value) const;

private:
    friend std::optional<RegKey> OpenLocalMachineKey(std::u16string_view, std::uint32_t, bool);
    RegKey(std::u16string storedPath, std::uint32_t access)
        : storedPath_(std::move(storedPath)), access_(access) {}

    std::u16string storedPath_;  // the key's path as the store holds it, view included
    std::uint32_t access_;
};

// Opens the key at path (such as "Software\Velmor\tulvo") under
// HKEY_LOCAL_MACHINE, creating it when create is set and it is missing. The
// view is the 64-bit one when access holds KEY_WOW64_64KEY, else the 32-bit
// one, whose SOFTWARE keys the store keeps under SOFTWARE\WOW6432Node.
// Nothing when the key is missing and not to be created, when the store
// cannot be parsed, or when the open needs to write (access with the right to
// set values or create keys, or a key to create) and the store refuses writes.
std::optional<RegKey> OpenLocalMachineKey(std::u16string_view path, std::uint32_t access, bool create);

}  // namespace platform
