#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "platform/atomic_file-posix.h"
#include "platform/text_list.h"
#include "platform/whole_file.h"
#include "tests/text_list_test.h"
#include "tests/thread_rules-posix.h"

namespace fs = std::filesystem;
using platform::TextList;

// A pipe under a file's name is no file, and must not hang the reader.
TEST_F(TextListTest, APipeIsRefusedWithoutWaiting) {
    const std::u16string pipe = C(u"pipe.xml");
    ASSERT_EQ(::mkfifo(Host(pipe).c_str(), 0644), 0);
    EXPECT_EQ(ErrorOf([&] { TextList().LoadFromFile(pipe); }),
              "Cannot open file \"" + Utf8(pipe) + "\". Access is denied");
}

TEST_F(TextListTest, NoWriteBitOrAnotherWriterRefusesTheSave) {
    const std::u16string path = C(u"f.xml");
    const fs::path host = Host(path);
    WriteFile(host, "viejo\r\n");
    fs::permissions(host, fs::perms::owner_read | fs::perms::group_read);
    TextList list;
    list.SetText(u"nuevo");
    EXPECT_EQ(ErrorOf([&] { list.SaveToFile(path); }), "Cannot create file \"" + Utf8(path) + "\". Access is denied");
    EXPECT_EQ(ReadFile(host), "viejo\r\n");
    EXPECT_TRUE(Leftovers(DriveC()).empty());
    fs::permissions(host, fs::perms::owner_all, fs::perm_options::add);

    // Another writer holds the file: neither reading nor writing goes through.
    int other = ::open(host.c_str(), O_WRONLY);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_EQ(ErrorOf([&] { list.SaveToFile(path); }),
              "Cannot create file \"" + Utf8(path) +
                  "\". The process cannot access the file because it is being used by another process");
    EXPECT_NE(ErrorOf([&] { list.LoadFromFile(path); }).find("being used by another process"), std::string::npos);
    ::close(other);
    EXPECT_EQ(ReadFile(host), "viejo\r\n");
    list.SaveToFile(path);
    EXPECT_EQ(ReadFile(host), "nuevo\r\n");
}

TEST_F(TextListTest, WhatTheRenameWouldLoseIsKept) {
    const std::u16string path = C(u"f.xml");
    const fs::path host = Host(path);
    WriteFile(host, "viejo\r\n");
    // Where the process may not give files away, only the rest is checked.
    const bool owned = ::chown(host.c_str(), 1234, 5678) == 0;
    // Set-user-id too, which a change of owner would clear.
    fs::permissions(host, static_cast<fs::perms>(04750));
    bool xattrs = ::setxattr(host.c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;

    TextList list;
    list.LoadFromFile(path);
    list.SetText(u"nuevo");
    WithoutFsetid([&] { list.SaveToFile(path); });

    EXPECT_EQ(ReadFile(host), "nuevo\r\n");
    struct stat st;
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 04750u);
    if (owned) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    if (xattrs) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(host.c_str(), "user.DOSATTRIB", value, sizeof value), 4);
        EXPECT_STREQ(value, "0x20");
    }
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}

TEST_F(TextListTest, ALinkStaysALinkAndItsTargetIsRewritten) {
    const fs::path target = Root() / "elsewhere" / "real.xml";
    WriteFile(target, "viejo\n");
    const std::u16string link = C(u"link.xml");
    fs::create_symlink(target, Host(link));

    TextList list;
    list.LoadFromFile(link);
    list.SaveToFile(link);

    EXPECT_TRUE(fs::is_symlink(Host(link)));
    EXPECT_EQ(ReadFile(target), "viejo\r\n");
    EXPECT_TRUE(Leftovers(DriveC()).empty());
    EXPECT_TRUE(Leftovers(Root() / "elsewhere").empty());
}

TEST_F(TextListTest, AFileSizeLimitLeavesTheFileWhole) {
    const std::u16string path = C(u"f.xml");
    const std::string old = "viejo\r\n";
    WriteFile(Host(path), old);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TextList list;
        list.SetText(std::u16string(10000, u'n'));
        _exit(ErrorOf([&] { list.SaveToFile(path); }) == "Stream write error" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(Host(path)), old);
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}

TEST_F(TextListTest, AKilledWriterLeavesTheOldTextOrTheNew) {
    const std::u16string path = C(u"f.xml");
    const std::string a = std::string(1 << 20, 'a') + "\r\n";
    const std::string b = std::string(1 << 20, 'b') + "\r\n";
    WriteFile(Host(path), a);
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TextList list;
            for (int i = 0;; ++i) {
                list.SetText(std::u16string(1 << 20, i % 2 ? u'a' : u'b'));
                list.SaveToFile(path);
            }
        }
        ::usleep(std::uniform_int_distribution<int>(1000, 40000)(random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::string now = ReadFile(Host(path));
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
    // What the kills left is nobody's now.
    const std::string last = ReadFile(Host(path));
    platform::RemoveStaleTemporaries(C());
    EXPECT_TRUE(Leftovers(DriveC()).empty());
    EXPECT_EQ(ReadFile(Host(path)), last);
}

// A writer in another process holds its temporary locked from its making to
// its end, its flush included: a cleaner leaves it alone until the writer
// dies.
TEST_F(TextListTest, ALivingWritersTemporaryStaysAndAKilledOnesGoes) {
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::AtomicFile temp(DriveC().string(), platform::kTemporaryStem);
        char step = temp.Made() && temp.Write("nuevo") ? 'w' : 'x';
        if (::write(toParent[1], &step, 1) != 1 || ::read(toChild[0], &step, 1) != 1) _exit(1);
        step = temp.Flush() ? 'f' : 'x';
        if (::write(toParent[1], &step, 1) != 1) _exit(1);
        // Until it is killed.
        ::read(toChild[0], &step, 1);
        _exit(0);
    }
    for (char expected : {'w', 'f'}) {
        char step = 0;
        ASSERT_EQ(::read(toParent[0], &step, 1), 1);
        ASSERT_EQ(step, expected);
        platform::RemoveStaleTemporaries(C());
        EXPECT_EQ(Leftovers(DriveC()).size(), 1u) << expected;
        if (expected == 'w') {
            ASSERT_EQ(::write(toChild[1], &step, 1), 1);
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Leftovers(DriveC()).size(), 1u);
    platform::RemoveStaleTemporaries(C());
    EXPECT_TRUE(Leftovers(DriveC()).empty());
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}
