#include "platform/errno-posix.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/error.h"
#include "platform/io-posix.h"

namespace platform {

namespace {

bool ParentIsFolder(const std::string& hostPath) {
    struct stat st;
    return ::stat(HostFolderOf(hostPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

unsigned WindowsCodeFromErrno(int err, const std::string& hostPath) {
    switch (err) {
        case ENOENT: return ParentIsFolder(hostPath) ? kErrorFileNotFound : kErrorPathNotFound;
        case ENOTDIR: return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return kErrorAccessDenied;
        case EMFILE:
        case ENFILE: return kErrorTooManyOpenFiles;
        case EWOULDBLOCK:
        case EBUSY:
        case ETXTBSY: return kErrorSharingViolation;
        case ENOSPC:
        case EDQUOT: return kErrorDiskFull;
        case EEXIST: return 80;        // file exists
        case ENOMEM: return 8;         // not enough memory
        case EINVAL: return 87;        // invalid parameter
        case ENAMETOOLONG: return 206; // file name too long
        case EFBIG: return 223;        // file too large
        case ELOOP: return 1921;       // name cannot be resolved
        case EIO: return 1117;         // device I/O error
        default: return 31;            // device not functioning
    }
}

}  // namespace platform
