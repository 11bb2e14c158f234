#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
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

// The immutable flag, which root alone may set: no rename replaces the file
// until it is cleared.
RenameBlocker::RenameBlocker(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        ::close(fd);
        return;
    }
    int immutable = flags | FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) {
        ::close(fd);
        return;
    }
    release_ = [fd, flags]() mutable {
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    };
}

std::string RenameBlocker::Refusal() { return "Access is denied"; }

namespace {

// call on a thread whose fsync of fd fails with EIO, as it does for a file
// whose writes the disk lost, and so does every syncfs, which tells of a loss
// anywhere on the file system; false when no such filter can be set here.
bool WithFsyncFailingFor(int fd, const std::function<void()>& call) {
    return WithCallsFailing({{__NR_syncfs, std::nullopt}, {__NR_fsync, static_cast<std::uint32_t>(fd)}}, EIO, call);
}

}  // namespace

// One content the disk did not take: the files before it go in place, it and
// the rest stay as they were.
TEST_F(RewriteBatchTest, AFlushThatFailsLeavesTheFilesBeforeItInPlaceAndTheRestAsTheyWere) {
    const std::vector<std::u16string> paths = {C(u"a.xml"), C(u"b.xml"), C(u"c.xml")};
    RewriteBatch batch;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        WriteFile(Host(paths[i]), "viejo");
        EXPECT_TRUE(batch.Add(paths[i], "nuevo " + std::to_string(i)));
    }
    // The second one's temporary file, as this process holds it open.
    int failing = -1;
    for (const auto& held : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path named = fs::read_symlink(held.path(), error);
        if (!error && named.filename().string().starts_with(".dz-") && ReadFile(held.path()) == "nuevo 1") {
            failing = std::stoi(held.path().filename().string());
        }
    }
    ASSERT_GE(failing, 0);

    CommitOutcome done;
    if (!WithFsyncFailingFor(failing, [&] { done = CommitCounted(batch); })) {
        SKIP_WHERE_IT_CANNOT_RUN("no system call filter here");
    }
    EXPECT_EQ(done.placed, 1u);
    EXPECT_EQ(done.error, "Stream write error");
    EXPECT_EQ(ReadFile(Host(paths[0])), "nuevo 0");
    EXPECT_EQ(ReadFile(Host(paths[1])), "viejo");
    EXPECT_EQ(ReadFile(Host(paths[2])), "viejo");
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}

// The lock keeps out only the writers that ask for it. One that does not,
// writing to a file between its add and its commit, keeps its change: the
// file is refused as one another writer holds, and the files before it stay
// in place.
TEST_F(RewriteBatchTest, AWriteThatIgnoresTheLockIsNotReplaced) {
    RewriteBatch batch;
    const std::vector<std::u16string> paths = AddThree(batch);
    WriteFile(Host(paths[1]), "del otro programa");
    CommitOutcome done = CommitCounted(batch);
    EXPECT_EQ(done.placed, 1u);
    EXPECT_EQ(done.error, "Cannot create file \"" + Utf8(paths[1]) +
                              "\". The process cannot access the file because it is being used by another process");
    EXPECT_EQ(ReadFile(Host(paths[0])), "nuevo");
    EXPECT_EQ(ReadFile(Host(paths[1])), "del otro programa");
    EXPECT_EQ(ReadFile(Host(paths[2])), "viejo");
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}
