#include "platform/atomic_file-posix.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {

namespace {

// link() never replaces either, for a file system that refuses
// RENAME_NOREPLACE.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL || ::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& folder, const std::string& stem)
    : folder_(folder), path_(folder + "/" + stem + "XXXXXX") {
    fd_ = Fd(::mkostemp(path_.data(), O_CLOEXEC));
    made_ = fd_.valid();
}

AtomicFile::~AtomicFile() {
    fd_.Close();
    if (made_ && !inPlace_) ::unlink(path_.c_str());
}

bool AtomicFile::Flush() { return ::fsync(fd_.get()) == 0 && fd_.Close(); }

bool AtomicFile::Commit(const std::string& target, bool replace) {
    bool renamed = replace ? ::rename(path_.c_str(), target.c_str()) == 0 : RenameNoReplace(path_, target);
    if (!renamed) return false;
    inPlace_ = true;
    Fd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
    return true;
}

}  // namespace platform
