#include "platform/registry.h"

#include "platform/unicode.h"

namespace platform {

RegValue RegString(std::u16string_view text) {
    // With the terminating zero character, as the registry keeps strings.
    std::string bytes = EncodeUtf16(std::u16string(text) + u'\0', false);
    return RegValue{kRegSz, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

}  // namespace platform
