// The least a safe repair pass must do, as a floor to measure against: for
// each repairable *.xml file of a folder, read it, write the repaired bytes
// to a temporary file beside it, flush that to disk, rename it over the file
// and put the file's last-write time back. No encodings, no log, no checks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/stamp_texts.h"

namespace {

bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::write(fd, bytes, size);
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// The buffer is kept from file to file; the repair is written as the bytes
// before the insertion, the insertion and the rest, so no copy is made.
bool Repair(const std::string& folder, const std::string& path, std::vector<char>& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    std::size_t size = 0;
    if (::fstat(fd, &st) == 0) {
        if (bytes.size() < static_cast<std::size_t>(st.st_size)) bytes.resize(static_cast<std::size_t>(st.st_size));
        ssize_t got = ::read(fd, bytes.data(), static_cast<std::size_t>(st.st_size));
        size = got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    ::close(fd);
    std::string_view text(bytes.data(), size);
    std::size_t at = text.find(kOpening);
    if (at == std::string_view::npos) return false;
    at += kOpening.size();
    if (at < size && text.substr(at + 1).starts_with(kAttribute)) return false;
    const std::string insertion = " " + kAttribute + " ";
    std::string temp = folder + "/.floor-XXXXXX";
    int out = ::mkstemp(temp.data());
    if (out < 0) return false;
    bool written = WriteAll(out, text.data(), at) && WriteAll(out, insertion.data(), insertion.size()) &&
                   WriteAll(out, text.data() + at, size - at) && ::fsync(out) == 0;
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
    std::vector<char> bytes;
    for (const std::string& name : names) repaired += Repair(folder, folder + "/" + name, bytes);
    std::printf("%ld of %zu repaired\n", repaired, names.size());
    return 0;
}
