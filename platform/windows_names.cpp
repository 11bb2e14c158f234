#include "platform/windows_names.h"

namespace platform {

bool IsValidWindowsName(std::u16string_view name) {
    if (name.empty()) return false;
    for (char16_t c : name) {
        switch (c) {
            case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
                return false;
            default:
                if (c < 0x20) return false;
        }
    }
    return true;
}

}  // namespace platform
