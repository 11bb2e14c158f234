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

std::u16string WithoutLastSeparator(const std::u16string& folder) {
    auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    if (folder.size() < 2 || !separator(folder.back())) return folder;
    const char16_t before = folder[folder.size() - 2];
    if (separator(before) || before == u':') return folder;
    return folder.substr(0, folder.size() - 1);
}

}  // namespace support
