// The mask matcher against a plain table of which prefix of the name matches
// which prefix of the mask.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/sandbox.h"
#include "platform/file_mask.h"
#include "platform/unicode.h"

namespace {

// Beyond this many cells the table costs more than the fuzzer gains; the
// matcher still runs, so a slow one still shows as a timeout.
constexpr std::size_t kMaxCells = 1 << 16;

bool SameLetter(char16_t a, char16_t b) { return platform::UpperCase(a) == platform::UpperCase(b); }

// matches[n][m]: the first n characters of name against the first m of mask.
bool TableMatches(std::u16string_view name, std::u16string_view mask) {
    std::vector<std::vector<bool>> matches(name.size() + 1, std::vector<bool>(mask.size() + 1, false));
    matches[0][0] = true;
    for (std::size_t m = 1; m <= mask.size(); ++m) matches[0][m] = matches[0][m - 1] && mask[m - 1] == u'*';
    for (std::size_t n = 1; n <= name.size(); ++n) {
        for (std::size_t m = 1; m <= mask.size(); ++m) {
            char16_t c = mask[m - 1];
            if (c == u'*') {
                matches[n][m] = matches[n][m - 1] || matches[n - 1][m];
            } else {
                matches[n][m] = matches[n - 1][m - 1] && (c == u'?' || SameLetter(c, name[n - 1]));
            }
        }
    }
    return matches[name.size()][mask.size()];
}

bool Expected(std::u16string_view name, std::u16string_view mask) {
    if (TableMatches(name, mask)) return true;
    return mask.ends_with(u".*") && name.find(u'.') == std::u16string_view::npos &&
           TableMatches(name, mask.substr(0, mask.size() - 2));
}

}  // namespace

// The first byte chooses UTF-16 units or bytes; "|", which no name holds,
// parts the mask from the name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::u16string text = data[0] & 1 ? fuzz::Units(bytes) : fuzz::Widened(bytes);
    std::size_t bar = text.find(u'|');
    std::u16string_view mask = std::u16string_view(text).substr(0, bar);
    std::u16string_view name =
        bar == std::u16string::npos ? std::u16string_view() : std::u16string_view(text).substr(bar + 1);

    bool matched = platform::MatchesMask(name, mask);
    if ((name.size() + 1) * (mask.size() + 1) <= kMaxCells) {
        fuzz::Expect(matched == Expected(name, mask), matched ? "matched wrongly" : "failed to match",
                     fuzz::Shown(std::u16string(name) + u" against " + std::u16string(mask)));
    }
    fuzz::Expect(platform::MatchesMask(name, u"*"), "\"*\" did not match", fuzz::Shown(name));
    return 0;
}
