// The least a safe repair pass must do, as a floor to measure against: for
// each repairable *.xml file of a folder, read it, write the repaired bytes
// to a temporary file beside it, flush that to disk, rename it over the file
// and put the file's last-write time back. No encodings, no log, no checks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/stamp_texts.h"
#include <vector>

namespace {

bool Repair(const std::string& folder, const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    std::string bytes;
    if (::fstat(fd, &st) == 0) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        ssize_t got = ::read(fd, bytes.data(), bytes.size());
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(fd);
    std::size_t at = bytes.find(kOpening);
    if (at == std::string::npos || bytes.compare(at + kOpening.size() + 1, kAttribute.size(), kAttribute) == 0) {
        return false;
    }
    bytes.insert(at + kOpening.size(), " " + kAttribute + " ");
    std::string temp = folder + "/.floor-XXXXXX";
    int out = ::mkstemp(temp.data());
    if (out < 0) return false;
    bool written = ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                   ::fsync(out) == 0;
    written = ::close(out) == 0 && written;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: safe_rewrite_floor FOLDER\n", stderr);
        return 2;
    }
    std::string folder = argv[1];
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".xml" && name.front() != '.') {
                names.emplace_back(name);
            }
        }
        ::closedir(dir);
    }
    long repaired = 0;
    for (const std::string& name : names) repaired += Repair(folder, folder + "/" + name);
    std::printf("%ld of %zu repaired\n", repaired, names.size());
    return 0;
}
