#include "support/path_text.h"

namespace support {

std::u16string FolderOfPath(const std::u16string& path) {
    std::u16string::size_type last = path.find_last_of(u"\\:");
    if (last == std::u16string::npos) return std::u16string();
    bool keepBackslash = path[last] != u'\\' || last == 0 || path[last - 1] == u':' || path[last - 1] == u'\\';
    return path.substr(0, keepBackslash ? last + 1 : last);
}

}  // namespace support
