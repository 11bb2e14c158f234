#include "platform/number_text.h"

namespace platform {

std::u16string DecimalText(long long n) {
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace platform
