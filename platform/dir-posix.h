#pragma once

// Private to the layer's POSIX files: a folder listing that closes itself.
#include <dirent.h>

#include <memory>
#include <string>

namespace platform {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

inline DirHandle OpenDir(const std::string& hostPath) { return DirHandle(::opendir(hostPath.c_str())); }

}  // namespace platform
