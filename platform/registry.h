#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Access rights, view flags and value types, with their Windows values.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyWow64_64Key = 0x0100;
inline constexpr std::uint32_t kKeyWow64_32Key = 0x0200;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;

inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

struct RegValue {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> data;
    bool operator==(const RegValue&) const = default;
};

// A string value: the UTF-16LE text followed by one zero character.
RegValue RegString(std::u16string_view text);

// An open key of HKEY_LOCAL_MACHINE in one view, closed with its last copy.
// Every call reads the registry anew, so it sees what another copy of the
// program wrote meanwhile.
class RegKey {
public:
    // Nothing when the value does not exist (or can no longer be read).
    std::optional<RegValue> QueryValue(std::u16string_view name) const;

    // False when the change could not be stored, or the key was opened
    // without the right to set values.
    bool SetValue(std::u16string_view name, const RegValue& value) const;

    struct Open;  // what the backend holds of an open key
    explicit RegKey(std::shared_ptr<const Open> open) : open_(std::move(open)) {}

private:
    std::shared_ptr<const Open> open_;
};

// Opens the key at path (such as "Software\Velmor\tulvo") under
// HKEY_LOCAL_MACHINE, creating it when create is set and it is missing. The
// view is the 64-bit one when access holds kKeyWow64_64Key, else the 32-bit
// one (a 32-bit program's), whose SOFTWARE keys the 64-bit view shows under
// SOFTWARE\WOW6432Node. Nothing when the key is missing and not to be
// created, or when the open needs a right the registry refuses (to set values
// or create keys, or to make a missing key).
std::optional<RegKey> OpenLocalMachineKey(std::u16string_view path, std::uint32_t access, bool create);

}  // namespace platform
