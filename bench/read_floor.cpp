// The read floor of a verify pass: each *.xml file of a folder (and of its
// subfolders with -r) opened, read whole into one buffer kept for the run,
// closed, and searched for the attribute; the files that lack it printed, as
// grep -L does. Nothing else is asked of the system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kPattern = R"(xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital)";

class Reader {
public:
    explicit Reader(bool recursive) : recursive_(recursive), buffer_(1 << 16) {}

    void Folder(const std::string& folder) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        std::vector<std::string> subfolders;
        while (const dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name.front() == '.') continue;
            bool folder_entry = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st;
                folder_entry = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            if (folder_entry) {
                if (recursive_) subfolders.emplace_back(name);
            } else if (name.size() > 4 && name.substr(name.size() - 4) == ".xml") {
                File(::dirfd(dir), folder, entry->d_name);
            }
        }
        ::closedir(dir);
        for (const std::string& name : subfolders) Folder(folder + "/" + name);
    }

private:
    void File(int dirfd, const std::string& folder, const char* name) {
        int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        std::size_t size = 0;
        for (;;) {
            if (size == buffer_.size()) buffer_.resize(size * 2);
            ssize_t got = ::read(fd, buffer_.data() + size, buffer_.size() - size);
            if (got <= 0) break;
            size += static_cast<std::size_t>(got);
        }
        ::close(fd);
        if (!::memmem(buffer_.data(), size, kPattern.data(), kPattern.size())) {
            std::printf("%s/%s\n", folder.c_str(), name);
        }
    }

    bool recursive_;
    std::vector<char> buffer_;
};

}  // namespace

int main(int argc, char** argv) {
    bool recursive = argc == 3 && std::string_view(argv[1]) == "-r";
    if (argc != 2 + recursive) {
        std::fputs("usage: read_floor [-r] FOLDER\n", stderr);
        return 2;
    }
    Reader(recursive).Folder(argv[argc - 1]);
    return 0;
}
