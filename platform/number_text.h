#pragma once

#include <string>

namespace platform {

// The decimal digits of n, with "-" in front when it is negative.
std::u16string DecimalText(long long n);

// The value of a hexadecimal digit; -1 for any other character.
int HexDigit(char16_t c);

}  // namespace platform
