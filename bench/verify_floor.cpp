// The least a verify pass with the program's file semantics must ask of the
// system per file, as a second floor: the listing's look-up and DOS
// attribute (from the open folder), the time, a shared open, the size, one
// read, the search. No paths to translate, no encodings, no log.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kPattern = R"(xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital)";

struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: verify_floor FOLDER\n", stderr);
        return 2;
    }
    std::string folder = argv[1];
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 1;
    std::vector<std::string> names;
    char value[256];
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() <= 4 || name.substr(name.size() - 4) != ".xml" || name.front() == '.') continue;
        struct stat st;
        XattrArgs args{reinterpret_cast<std::uintptr_t>(value), sizeof value, 0};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0) continue;
        ::syscall(464, ::dirfd(dir), entry->d_name, 0, "user.DOSATTRIB", &args, sizeof args);
        names.emplace_back(name);
    }
    ::closedir(dir);
    long found = 0;
    std::string bytes;
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0 && ::fstat(fd, &st) == 0) {
            bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
            ssize_t got = ::read(fd, bytes.data(), bytes.size());
            bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            found += bytes.find(kPattern) != std::string::npos;
        }
        ::close(fd);
    }
    std::printf("%ld of %zu carry the attribute\n", found, names.size());
    return 0;
}
