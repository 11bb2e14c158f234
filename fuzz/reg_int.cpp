// LeeRegInt's number grammar, over a value stored as any bytes of any type,
// against the grammar read from the settings' description; and any number
// written by EscribeRegInt reads back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/sandbox.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "support/registry_store.h"

namespace {

constexpr char16_t kAppKey[] = u"tulvo";
constexpr char16_t kStored[] = u"n";
constexpr char16_t kWritten[] = u"m";

// The whole number the text holds, once blanks and control characters are
// taken off both ends: a sign, then decimal digits that fit 32 bits signed,
// or hex digits (32 bits at most, their sign wrapped) after "$", "x" or "0x".
std::optional<std::int32_t> Expected(std::u16string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && text[first] <= u' ') ++first;
    while (last > first && text[last - 1] <= u' ') --last;
    text = text.substr(first, last - first);

    bool negative = false;
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    int base = 10;
    for (std::u16string_view lead : {u"0x", u"0X", u"$", u"x", u"X"}) {
        if (text.starts_with(lead)) {
            base = 16;
            text.remove_prefix(lead.size());
            break;
        }
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char16_t c : text) {
        int digit = c >= u'0' && c <= u'9'                ? c - u'0'
                    : base == 16 && c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : base == 16 && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                          : -1;
        if (digit < 0) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (base == 16) {
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        if (negative) bits = 0u - bits;
        std::int32_t result;
        std::memcpy(&result, &bits, sizeof result);
        return result;
    }
    if (value > (negative ? 2147483648u : 2147483647u)) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

// What a stored value reads as: a string's UTF-16LE units up to the first
// zero, an odd last byte being none; nothing for a value of another type.
std::optional<std::u16string> StoredText(const platform::RegValue& value) {
    if (value.data.empty()) return std::u16string();
    if (value.type != platform::kRegSz && value.type != platform::kRegExpandSz) return std::nullopt;
    std::u16string text =
        fuzz::Units(std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
    return text.substr(0, text.find(u'\0'));
}

struct World {
    std::optional<platform::RegKey> key;

    World() {
        fuzz::StartPrefix({{'c', fuzz::ScratchRoot() / "c"}});
        // One view for reading and writing: one store rewrite for each write.
        support::ModoRegLee = 1;
        support::ModoRegEscribe = 1;
        key = platform::OpenLocalMachineKey(std::u16string(u"Software\\Velmor\\") + kAppKey,
                                            platform::kKeyWrite | platform::kKeyWow64_32Key, true);
        fuzz::Expect(key.has_value(), "cannot open the settings' key in the scratch store");
    }
};

}  // namespace

// The first byte picks the value's type (a string most of the time); the rest
// is its data.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size == 0) return 0;
    static constexpr std::uint32_t kTypes[] = {platform::kRegSz, platform::kRegSz, platform::kRegSz,
                                               platform::kRegExpandSz, platform::kRegBinary, platform::kRegDword,
                                               platform::kRegNone};
    platform::RegValue value{kTypes[data[0] % std::size(kTypes)], {data + 1, data + size}};
    fuzz::Expect(world.key->SetValue(kStored, value), "cannot store the value");

    std::optional<std::u16string> text = StoredText(value);
    std::optional<std::int32_t> expected = text ? Expected(*text) : std::nullopt;
    int read = support::LeeRegInt(kAppKey, kStored);
    fuzz::Expect(read == expected.value_or(-1), "read as " + std::to_string(read),
                 "where " + (expected ? std::to_string(*expected) : std::string("no number")) + " is meant, from " +
                     (text ? fuzz::Shown(*text) : std::string("a value of another type")));

    if (size >= 5) {
        std::int32_t n;
        std::memcpy(&n, data + 1, sizeof n);
        support::EscribeRegInt(kAppKey, kWritten, n);
        fuzz::Expect(support::LeeRegInt(kAppKey, kWritten) == n, "a number written does not read back",
                     std::to_string(n));
    }
    return 0;
}
