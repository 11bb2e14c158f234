#include "platform/codepage.h"

#include "platform/windows1252.h"

namespace platform {

std::u16string DecodeAnsi(std::string_view bytes) { return Decode1252(bytes); }

std::string EncodeAnsi(std::u16string_view text) { return Encode1252(text); }

std::optional<std::string> EncodeAnsiExact(std::u16string_view text) { return Encode1252Exact(text); }

bool AnsiKeepsEveryByte() { return true; }

}  // namespace platform
