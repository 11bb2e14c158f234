#include "platform/file_mask.h"

#include "platform/unicode.h"

namespace platform {

namespace {

// Greedy matching that goes back only to the last "*": a later star can take
// over anything an earlier one could, so no other choice needs undoing, and a
// long name against many stars costs no more than name times mask.
bool Matches(std::u16string_view name, std::u16string_view mask) {
    std::size_t n = 0, m = 0;
    std::size_t starMask = std::u16string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == u'?' || UpperCase(mask[m]) == UpperCase(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::u16string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

}  // namespace

bool MatchesMask(std::u16string_view name, std::u16string_view mask) {
    if (Matches(name, mask)) return true;
    // "a.*" stands for "a" with any extension, none included.
    return mask.ends_with(u".*") && name.find(u'.') == std::u16string_view::npos &&
           Matches(name, mask.substr(0, mask.size() - 2));
}

}  // namespace platform
