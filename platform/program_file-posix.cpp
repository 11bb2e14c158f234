#include "platform/program_file.h"

#include <unistd.h>

#include <string>

#include "platform/unicode.h"

namespace platform {

std::u16string ProgramFileName() {
    std::string path(4096, '\0');
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::u16string();
    path.resize(static_cast<std::size_t>(length));
    return ProgramName(path.substr(path.rfind('/') + 1));
}

}  // namespace platform
