#include "support/path_text.h"

namespace support {

std::u16string FolderOfPath(const std::u16string& path) {
    std::u16string::size_type last = path.find_last_of(u"\\:");
    if (last == std::u16string::npos) return std::u16string();
    bool keepBackslash = path[last] != u'\\' || last == 0 || path[last - 1] == u':' || path[last - 1] == u'\\';
    return path.substr(0, keepBackslash ? last + 1 : last);
}

std::u16string FileNameOfPath(const std::u16string& path) {
    std::u16string::size_type last = path.find_last_of(u"\\:");
    return last == std::u16string::npos ? path : path.substr(last + 1);
}

}  // namespace support
