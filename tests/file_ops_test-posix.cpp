#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_ops.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;
using platform::FileTime;
using std::chrono::nanoseconds;
using std::chrono::seconds;

namespace {

constexpr timespec kJune2018{1529079337, 250000001};  // 2018-06-15 16:15:37.250000001 UTC
constexpr timespec kMarch2018{1520264096, 987654321};
constexpr timespec kApril2018{1523000000, 123456789};

FileTime AsFileTime(timespec time) { return FileTime(seconds(time.tv_sec) + nanoseconds(time.tv_nsec)); }

// False where the file system would not take the times.
bool SetTimespecs(const fs::path& path, timespec access, timespec write, int flags = 0) {
    const timespec times[2] = {access, write};
    return ::utimensat(AT_FDCWD, path.c_str(), times, flags) == 0;
}

std::optional<struct stat> StatOf(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

bool SameTime(timespec a, timespec b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::optional<std::string> DosAttributeOf(const fs::path& path) {
    std::string value(512, '\0');
    ssize_t size = ::getxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    return value;
}

bool SetDosAttribute(const fs::path& path, const std::string& value) {
    return ::setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) == 0;
}

}  // namespace

using FileOpsPosixTest = ScratchTest;

TEST_F(FileOpsPosixTest, TimesToTheNanosecondThroughLinks) {
    const fs::path file = DriveC() / "a.xml";
    WriteFile(file, "x");
    ASSERT_TRUE(SetTimespecs(file, kMarch2018, kJune2018));
    fs::create_symlink(file, DriveC() / "link.xml");
    ASSERT_TRUE(SetTimespecs(DriveC() / "link.xml", kMarch2018, kMarch2018, AT_SYMLINK_NOFOLLOW));

    EXPECT_EQ(platform::LastWriteTime(u"C:\\a.xml"), AsFileTime(kJune2018));
    EXPECT_EQ(platform::LastWriteTime(u"C:\\link.xml"), AsFileTime(kJune2018));

    EXPECT_TRUE(platform::SetLastWriteTime(u"C:\\link.xml", AsFileTime(kApril2018)));
    EXPECT_TRUE(SameTime(StatOf(file)->st_mtim, kApril2018));
    EXPECT_TRUE(SameTime(StatOf(file)->st_atim, kMarch2018));
}

TEST_F(FileOpsPosixTest, SetLastWriteTimeRefusesAFileWithoutWriteBits) {
    const fs::path file = DriveC() / "fijo.xml";
    WriteFile(file, "x");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(SetTimespecs(file, kMarch2018, kMarch2018));

    EXPECT_FALSE(platform::SetLastWriteTime(u"C:\\fijo.xml", AsFileTime(kJune2018)));  // read-only for root too
    EXPECT_TRUE(SameTime(StatOf(file)->st_mtim, kMarch2018));
}

TEST_F(FileOpsPosixTest, MoveAcrossFileSystemsKeepsModeOwnerTimesAndTheWholeDosRecord) {
    std::optional<std::u16string> other = OtherVolume();
    if (!other) SKIP_WHERE_IT_CANNOT_RUN("cannot mount a tmpfs here");
    const fs::path source = DriveC() / "a.pdf";
    WriteFile(source, "origen");
    // Where the process may not give files away, only the rest is checked.
    const bool owned = ::chown(source.c_str(), 1234, 5678) == 0;
    // The mode after the owner: a change of owner clears the set-user-id bit.
    fs::permissions(source, static_cast<fs::perms>(04750));
    const std::string attribute("0x21\0\x04\x00\x04", 8);
    WriteFile(Host(*other + u"\\probe"), "x");
    const bool attributes = SetDosAttribute(source, attribute) && SetDosAttribute(Host(*other + u"\\probe"), attribute);
    ASSERT_TRUE(SetTimespecs(source, kMarch2018, kJune2018));

    const std::u16string target = *other + u"\\a.pdf";
    ASSERT_TRUE(platform::MoveWithoutReplacing(u"C:\\a.pdf", target));
    std::optional<struct stat> st = StatOf(Host(target));
    ASSERT_TRUE(st);
    EXPECT_EQ(st->st_mode & 07777, 04750u);
    if (owned) {
        EXPECT_EQ(st->st_uid, 1234u);
        EXPECT_EQ(st->st_gid, 5678u);
    }
    EXPECT_TRUE(SameTime(st->st_mtim, kJune2018));
    EXPECT_TRUE(SameTime(st->st_atim, kMarch2018));
    if (attributes) {
        EXPECT_EQ(DosAttributeOf(Host(target)), attribute);
    }
    EXPECT_FALSE(Exists(source));
}
