#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "tests/rewrite_batch_test.h"
#include "tests/thread_rules-posix.h"

namespace fs = std::filesystem;
using platform::RewriteBatch;

bool MarkAsOwn(const fs::path& file, int n) {
    const fs::perms modes[] = {static_cast<fs::perms>(0640), static_cast<fs::perms>(0604),
                               static_cast<fs::perms>(0660)};
    const std::string dos = n % 2 ? "0x20" : "0x0";
    std::error_code error;
    fs::permissions(file, modes[n % 3], error);
    return !error && ::setxattr(file.c_str(), "user.DOSATTRIB", dos.data(), dos.size(), 0) == 0;
}

bool MarksTell() { return true; }

std::string OwnMarks(const fs::path& file) {
    struct stat st;
    char dos[16] = {};
    if (::stat(file.c_str(), &st) != 0 || ::getxattr(file.c_str(), "user.DOSATTRIB", dos, sizeof dos - 1) < 0) {
        return "";
    }
    return std::to_string(st.st_mode & 07777) + " " + dos;
}

// The file mounted over itself, which root alone may do: no rename replaces
// a mount point. The file stays as it was, times included; a flag set on it
// would move its change time, and the rewrite would refuse it for that
// before its rename.
RenameBlocker::RenameBlocker(const fs::path& file) {
    if (::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    release_ = [file] { ::umount2(file.c_str(), MNT_DETACH); };
}

std::string RenameBlocker::Refusal() {
    return "The process cannot access the file because it is being used by another process";
}

namespace {

// The temporary files this process holds open, by descriptor, each with a
// path that opens it.
std::map<std::uint32_t, fs::path> HeldTemporaries() {
    std::map<std::uint32_t, fs::path> held;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path named = fs::read_symlink(fd.path(), error);
        if (!error && named.filename().string().starts_with(".dz-")) {
            held[static_cast<std::uint32_t>(std::stoul(fd.path().filename().string()))] = fd.path();
        }
    }
    return held;
}

// call on a thread whose fsync of fd fails with EIO, as it does for a file
// whose writes the disk lost, and so does every syncfs, which tells of a loss
// anywhere on the file system; false when no such filter can be set here.
bool WithFsyncFailingFor(int fd, const std::function<void()>& call) {
    return WithCallsFailing({{__NR_syncfs, std::nullopt}, {__NR_fsync, static_cast<std::uint32_t>(fd)}}, EIO, call);
}

}  // namespace

// One content the disk did not take: the files before it go in place, it and
// the rest stay as they were; also where the chunk lies on two file systems,
// one of them holding a single file.
TEST_F(RewriteBatchTest, AFlushThatFailsLeavesTheFilesBeforeItInPlaceAndTheRestAsTheyWere) {
    struct Case {
        std::vector<std::u16string> paths;
        std::size_t lost;
    };
    std::vector<Case> cases = {{{C(u"a.xml"), C(u"b.xml"), C(u"c.xml")}, 1}};
    const std::optional<std::u16string> other = OtherVolume();
    if (other) {
        cases.push_back({{C(u"a.xml"), *other + u"\\b.xml", C(u"c.xml")}, 1});
        cases.push_back({{C(u"a.xml"), *other + u"\\b.xml", C(u"c.xml")}, 2});
    }
    for (const Case& c : cases) {
        const std::string name = Utf8(c.paths[1]) + " " + std::to_string(c.lost);
        RewriteBatch batch;
        for (std::size_t i = 0; i < c.paths.size(); ++i) {
            WriteFile(Host(c.paths[i]), "viejo");
            EXPECT_TRUE(batch.Add(c.paths[i], "nuevo " + std::to_string(i))) << name;
        }
        // The lost one's temporary file, as this process holds it open.
        int failing = -1;
        for (const auto& [fd, file] : HeldTemporaries()) {
            if (ReadFile(file) == "nuevo " + std::to_string(c.lost)) failing = static_cast<int>(fd);
        }
        ASSERT_GE(failing, 0) << name;

        CommitOutcome done;
        if (!WithFsyncFailingFor(failing, [&] { done = CommitCounted(batch); })) {
            SKIP_WHERE_IT_CANNOT_RUN("no system call filter here");
        }
        EXPECT_EQ(done.placed, c.lost) << name;
        EXPECT_EQ(done.error, "Stream write error") << name;
        for (std::size_t i = 0; i < c.paths.size(); ++i) {
            EXPECT_EQ(ReadFile(Host(c.paths[i])), i < c.lost ? "nuevo " + std::to_string(i) : "viejo") << name << i;
        }
        EXPECT_TRUE(Leftovers(DriveC()).empty()) << name;
        if (other) {
            EXPECT_TRUE(Leftovers(Host(*other)).empty()) << name;
        }
    }
    if (!other) SKIP_WHERE_IT_CANNOT_RUN("no other volume here, for a chunk on two file systems");
}

// A folder whose new names do not reach the disk: the renames stand, and
// every file goes in place and is told, but the commit ends with the error,
// also for a file alone in its batch, and no temporary file stays.
TEST_F(RewriteBatchTest, AFolderThatDoesNotFlushEndsTheCommitWithItsError) {
    fs::create_directory(DriveC() / "sub");
    const std::vector<std::vector<std::u16string>> batches = {{C(u"a.xml"), C(u"sub\\b.xml"), C(u"c.xml")},
                                                              {C(u"sub\\d.xml")}};
    for (const std::vector<std::u16string>& paths : batches) {
        RewriteBatch batch;
        for (const std::u16string& path : paths) {
            WriteFile(Host(path), "viejo");
            EXPECT_TRUE(batch.Add(path, "nuevo"));
        }
        // Every fsync but those of the files' new contents: the folders'.
        FailingCall folders{__NR_fsync, std::nullopt};
        for (const auto& [fd, file] : HeldTemporaries()) folders.spared.push_back(fd);
        ASSERT_EQ(folders.spared.size(), paths.size());
        CommitOutcome done;
        if (!WithCallsFailing({folders}, EIO, [&] { done = CommitCounted(batch); })) {
            SKIP_WHERE_IT_CANNOT_RUN("no system call filter here");
        }
        EXPECT_EQ(done.placed, paths.size());
        EXPECT_EQ(done.error, "I/O error 1117");
        for (const std::u16string& path : paths) EXPECT_EQ(ReadFile(Host(path)), "nuevo") << Utf8(path);
        EXPECT_TRUE(Leftovers(DriveC()).empty());
        EXPECT_TRUE(Leftovers(DriveC() / "sub").empty());
    }
}

// The lock keeps out only the writers that ask for it. One that does not,
// writing to a file between its add and its commit, keeps its change, also
// when it wrote as many bytes as there were and put the last-write time back:
// the file is refused as one another writer holds, and the files before it
// stay in place.
TEST_F(RewriteBatchTest, AWriteThatIgnoresTheLockIsNotReplaced) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> write;
        std::string written;
    } cases[] = {
        {"longer",
         [&](const fs::path& file) {
             WriteFile(file, "del otro programa");
             return true;
         },
         "del otro programa"},
        {"as long, its time put back", [](const fs::path& file) { return WriteInPlaceKeepingTime(file, "otro!"); },
         "otro!"},
    };
    for (const Case& c : cases) {
        RewriteBatch batch;
        const std::vector<std::u16string> paths = AddThree(batch);
        ASSERT_TRUE(c.write(Host(paths[1]))) << c.name;
        CommitOutcome done = CommitCounted(batch);
        EXPECT_EQ(done.placed, 1u) << c.name;
        EXPECT_EQ(done.error,
                  "Cannot create file \"" + Utf8(paths[1]) +
                      "\". The process cannot access the file because it is being used by another process")
            << c.name;
        EXPECT_EQ(ReadFile(Host(paths[0])), "nuevo") << c.name;
        EXPECT_EQ(ReadFile(Host(paths[1])), c.written) << c.name;
        EXPECT_EQ(ReadFile(Host(paths[2])), "viejo") << c.name;
        EXPECT_TRUE(Leftovers(DriveC()).empty()) << c.name;
    }
}

// Many programs and file servers lock with lockf or fcntl, not flock: such a
// lock keeps the file from being replaced while it is held. A record lock is
// per process, and the layer's own lock is refused by this process's locks
// as by another's.
TEST_F(RewriteBatchTest, ARecordLockOfAnotherProgramKeepsTheFileFromBeingReplaced) {
    const std::u16string invoice = C(u"a.xml");
    const struct {
        const char* name;
        short type;
        off_t start, length;  // a length of 0 reaches the end
    } cases[] = {
        {"the whole file for writing, as lockf does", F_WRLCK, 0, 0},
        {"a part of it for writing", F_WRLCK, 2, 2},
        {"the whole file for reading", F_RDLCK, 0, 0},
    };
    for (const auto& c : cases) {
        WriteFile(Host(invoice), "viejo");
        {
            const int fd = ::open(Host(invoice).c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            struct flock lock{};
            lock.l_type = c.type;
            lock.l_whence = SEEK_SET;
            lock.l_start = c.start;
            lock.l_len = c.length;
            ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0) << c.name;
            RewriteBatch batch;
            EXPECT_EQ(ErrorOf([&] { static_cast<void>(batch.Add(invoice, "nuevo")); }),
                      "Cannot create file \"" + Utf8(invoice) +
                          "\". The process cannot access the file because it is being used by another process")
                << c.name;
            ::close(fd);
        }
        EXPECT_EQ(ReadFile(Host(invoice)), "viejo") << c.name;
        RewriteBatch batch;
        ASSERT_TRUE(batch.Add(invoice, "nuevo")) << c.name;
        EXPECT_EQ(CommitCounted(batch).placed, 1u) << c.name;
        EXPECT_EQ(ReadFile(Host(invoice)), "nuevo") << c.name;
        EXPECT_TRUE(Leftovers(DriveC()).empty()) << c.name;
    }
}
