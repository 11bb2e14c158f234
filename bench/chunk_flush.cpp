// How a chunk of new contents spread over two file systems, all but one on
// the first, is best put on disk: each file's own fsync; syncfs where a file
// system holds several and fsync for the one alone; or syncfs of both. Each
// round makes the files afresh, unflushed, in each folder, and times only the
// flush; the ways take turns, each round starting from another.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Made {
    std::vector<int> first;  // on the first file system
    int alone = -1;          // the one on the second
    std::vector<std::string> names;
};

int MakeFile(const std::string& folder, const std::string& bytes, std::vector<std::string>& names) {
    std::string name = folder + "/.flush-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::perror(folder.c_str());
        std::exit(1);
    }
    names.push_back(name);
    return fd;
}

Made MakeChunk(const std::string& first, const std::string& second, int files, const std::string& bytes) {
    Made made;
    for (int i = 0; i < files - 1; ++i) made.first.push_back(MakeFile(first, bytes, made.names));
    made.alone = MakeFile(second, bytes, made.names);
    return made;
}

// Gone, and what their going left written out, so the next round starts clean.
void Remove(Made& made) {
    for (const std::string& name : made.names) ::unlink(name.c_str());
    ::syncfs(made.first.front());
    ::syncfs(made.alone);
    for (int fd : made.first) ::close(fd);
    ::close(made.alone);
}

bool Check(bool flushed) {
    if (!flushed) {
        std::perror("flush");
        std::exit(1);
    }
    return flushed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: chunk_flush FOLDER OTHER_FILE_SYSTEM_FOLDER [FILES=64] [BYTES=8000] [ROUNDS=15]\n", stderr);
        return 2;
    }
    const std::string first = argv[1], second = argv[2];
    const int files = argc > 3 ? std::atoi(argv[3]) : 64;
    const std::string bytes(argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 8000, 'x');
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 15;

    struct Way {
        const char* name;
        std::function<void(const Made&)> flush;
        std::vector<double> ms;
    } ways[] = {
        {"fsync each file",
         [](const Made& m) {
             for (int fd : m.first) Check(::fsync(fd) == 0);
             Check(::fsync(m.alone) == 0);
         },
         {}},
        {"syncfs where several, fsync where alone",
         [](const Made& m) { Check(::syncfs(m.first.front()) == 0 && ::fsync(m.alone) == 0); },
         {}},
        {"syncfs of each file system",
         [](const Made& m) { Check(::syncfs(m.first.front()) == 0 && ::syncfs(m.alone) == 0); },
         {}},
    };
    constexpr int kWays = sizeof ways / sizeof ways[0];
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < kWays; ++k) {
            Way& way = ways[(round + k) % kWays];
            Made made = MakeChunk(first, second, files, bytes);
            const auto start = std::chrono::steady_clock::now();
            way.flush(made);
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
            way.ms.push_back(spent.count());
            Remove(made);
        }
    }
    std::printf("%d files of %zu bytes, %d on the first file system; median of %d rounds\n", files, bytes.size(),
                files - 1, rounds);
    std::vector<double> medians;
    for (Way& way : ways) {
        std::sort(way.ms.begin(), way.ms.end());
        medians.push_back(way.ms[way.ms.size() / 2]);
    }
    for (int k = 0; k < kWays; ++k) {
        std::printf("%-42s %9.2f ms  %5.2f x fsync each\n", ways[k].name, medians[k], medians[k] / medians[0]);
    }
    return 0;
}
