#include "platform/whole_file.h"

#include <exception>
#include <utility>

#include "platform/folder.h"

namespace platform {

std::string ReadWholeFile(std::u16string_view path, FileVersion* version) {
    FileRead read = ReadFileOnce(path);
    if (read.error) std::rethrow_exception(read.error);
    if (version) *version = read.version;
    return std::move(read.bytes);
}

}  // namespace platform
