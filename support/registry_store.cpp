#include "support/registry_store.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/unicode.h"

namespace support {

int ModoRegLee = 2;
int ModoRegEscribe = 2;

namespace {

const std::u16string kKeyBase = u"Software\\Velmor\\";

std::uint32_t ReadAccess(int mode) {
    if (mode == 1) return platform::kKeyRead | platform::kKeyWow64_32Key;
    if (mode == 2) return platform::kKeyRead | platform::kKeyWow64_64Key;
    return platform::kKeyAllAccess;
}

// Up to the first zero character; an odd last byte is no character.
std::u16string StringText(const std::vector<std::uint8_t>& data) {
    std::u16string text =
        platform::DecodeUtf16(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), false);
    return text.substr(0, text.find(u'\0'));
}

bool WriteString(const std::u16string& appKey, const std::u16string& valueName, const std::u16string& text,
                 std::uint32_t access) {
    auto key = platform::OpenLocalMachineKey(kKeyBase + appKey, access, true);
    if (!key) return false;
    if (!key->SetValue(valueName, platform::RegString(text))) {
        throw platform::Error(u"Failed to set data for '" + valueName + u"'", 0, {}, platform::ErrorClass::kRegistry);
    }
    return true;
}

bool IsBlankOrControl(char16_t c) { return c <= u' '; }

// The whole-number grammar of the settings: sign, then decimal digits or hex
// digits after "$", "x" or "0x"; -1 for anything else.
int ParseInt(std::u16string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    bool hex = false;
    if (text.starts_with(u"0x") || text.starts_with(u"0X")) {
        hex = true;
        text.remove_prefix(2);
    } else if (!text.empty() && (text.front() == u'$' || text.front() == u'x' || text.front() == u'X')) {
        hex = true;
        text.remove_prefix(1);
    }
    if (text.empty()) return -1;

    if (hex) {
        // Leading zeros do not count against the eight digits of 32 bits.
        while (text.size() > 8 && text.front() == u'0') text.remove_prefix(1);
        if (text.size() > 8) return -1;
        std::uint32_t value = 0;
        for (char16_t c : text) {
            int digit = platform::HexDigit(c);
            if (digit < 0) return -1;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        // Hex gives the 32 bits as they are, so $FFFFFFFF is -1.
        if (negative) value = 0u - value;
        return static_cast<std::int32_t>(value);
    }
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
        if (value > limit) return -1;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::u16string LeeRegStr(const std::u16string& appKey, const std::u16string& valueName) {
    auto key = platform::OpenLocalMachineKey(kKeyBase + appKey, ReadAccess(ModoRegLee), true);
    if (!key) return u"";
    auto value = key->QueryValue(valueName);
    if (!value || value->data.empty()) return u"";
    if (value->type != platform::kRegSz && value->type != platform::kRegExpandSz) {
        throw platform::Error(u"Invalid data type for '" + valueName + u"'", 0, {}, platform::ErrorClass::kRegistry);
    }
    return StringText(value->data);
}

bool EscribeRegStr32(const std::u16string& appKey, const std::u16string& valueName, const std::u16string& text) {
    return WriteString(appKey, valueName, text, platform::kKeyWrite | platform::kKeyWow64_32Key);
}

bool EscribeRegStr64(const std::u16string& appKey, const std::u16string& valueName, const std::u16string& text) {
    return WriteString(appKey, valueName, text, platform::kKeyWrite | platform::kKeyWow64_64Key);
}

void EscribeRegStr(const std::u16string& appKey, const std::u16string& valueName, const std::u16string& text) {
    if (ModoRegEscribe == 1) {
        EscribeRegStr32(appKey, valueName, text);
    } else if (ModoRegEscribe == 2) {
        EscribeRegStr64(appKey, valueName, text);
        EscribeRegStr32(appKey, valueName, text);
    }
}

int LeeRegInt(const std::u16string& appKey, const std::u16string& valueName) {
    try {
        return ParseInt(LeeRegStr(appKey, valueName));
    } catch (...) {
        return -1;
    }
}

void EscribeRegInt(const std::u16string& appKey, const std::u16string& valueName, int n) {
    try {
        EscribeRegStr(appKey, valueName, platform::DecimalText(n));
    } catch (...) {
    }
}

std::u16string LeeRegStrDef(const std::u16string& appKey, const std::u16string& valueName, const std::u16string& def) {
    std::u16string text = LeeRegStr(appKey, valueName);
    if (!text.empty()) return text;
    EscribeRegStr(appKey, valueName, def);
    return def;
}

std::u16string LeeDirBitacora() {
    return LeeRegStrDef(u"tulvo", u"DirBitacora", u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\");
}

int DetectaModoReg() {
    // The stored mode is always read from the 32-bit view.
    ModoRegLee = 1;
    int r = LeeRegInt(u"tulvo", u"ModoReg");
    if (r < 0) {
        r = PruebaReg64() ? 2 : 1;
        GuardaModoReg(r);
    }
    ModoRegLee = r;
    return r;
}

void GuardaModoReg(int m) {
    ModoRegEscribe = 1;
    EscribeRegInt(u"tulvo", u"ModoReg", m);
    ModoRegEscribe = 2;
    EscribeRegInt(u"tulvo", u"ModoReg", m);
    ModoRegLee = m;
    ModoRegEscribe = m;
}

bool PruebaReg64() {
    int savedLee = ModoRegLee;
    ModoRegLee = 2;
    ModoRegEscribe = 2;
    int n = platform::Random(1000);
    EscribeRegInt(u"tulvo", u"prueba", n);
    int m = LeeRegInt(u"tulvo", u"prueba");
    ModoRegLee = savedLee;
    ModoRegEscribe = savedLee;
    return n == m;
}

void IniciaModosReg() {
    ModoRegLee = DetectaModoReg();
    ModoRegEscribe = DetectaModoReg();
}

}  // namespace support
