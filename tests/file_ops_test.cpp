#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/file_ops.h"
#include "platform/textfile.h"
#include "platform/unicode.h"
#include "tests/temp_prefix.h"

namespace fs = std::filesystem;
using platform::FileTime;
using std::chrono::nanoseconds;
using std::chrono::seconds;

namespace {

constexpr timespec kJune2018{1529079337, 250000000};  // 2018-06-15 16:15:37.25 UTC
constexpr timespec kMarch2018{1520264096, 987654321};

FileTime AsFileTime(timespec time) { return FileTime(seconds(time.tv_sec) + nanoseconds(time.tv_nsec)); }

// False where the file system would not take the times.
bool SetTimes(const std::string& path, timespec access, timespec write, int flags = 0) {
    const timespec times[2] = {access, write};
    return ::utimensat(AT_FDCWD, path.c_str(), times, flags) == 0;
}

struct stat StatOf(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

bool SameTime(timespec a, timespec b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::optional<std::string> DosAttributeOf(const std::string& path) {
    std::string value(512, '\0');
    ssize_t size = ::getxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    return value;
}

bool SetDosAttribute(const std::string& path, const std::string& value) {
    return ::setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) == 0;
}

}  // namespace

class FileOpsTest : public PrefixTest {
protected:
    void TearDown() override {
        disk_.reset();  // unmounted before the tree goes
        PrefixTest::TearDown();
    }

    // Drive D: on a tmpfs of its own, so that a move from C: crosses file
    // systems. False where mounting is not allowed.
    bool MountDriveD(std::size_t bytes) {
        disk_ = std::make_unique<ScopedTmpfs>(DriveD(), bytes);
        if (!disk_->Mounted()) return false;
        MapDrive('d', DriveD());
        return true;
    }

    std::string DriveD() const { return Root() + "/d"; }

private:
    std::unique_ptr<ScopedTmpfs> disk_;
};

TEST_F(FileOpsTest, LastWriteTimeToTheNanosecondThroughLinks) {
    const std::string file = DriveC() + "/a.xml";
    WriteFile(file, "x");
    ASSERT_TRUE(SetTimes(file, kMarch2018, kJune2018));
    fs::create_symlink(file, DriveC() + "/link.xml");
    ASSERT_TRUE(SetTimes(DriveC() + "/link.xml", kMarch2018, kMarch2018, AT_SYMLINK_NOFOLLOW));

    EXPECT_EQ(platform::LastWriteTime(u"C:\\a.xml"), AsFileTime(kJune2018));
    EXPECT_EQ(platform::LastWriteTime(u"C:\\link.xml"), AsFileTime(kJune2018));

    fs::create_directory(DriveC() + "/sub");
    for (const char16_t* path : {u"C:\\sub", u"C:\\missing.xml", u"\\\\server\\share\\a.xml", u"Q:\\a.xml"}) {
        EXPECT_FALSE(platform::LastWriteTime(path)) << platform::ToUtf8Lossy(path);
    }
    // The year 2400: beyond what a FileTime can count in nanoseconds.
    if (SetTimes(file, kMarch2018, timespec{13569465600, 0}) && StatOf(file).st_mtim.tv_sec == 13569465600) {
        EXPECT_FALSE(platform::LastWriteTime(u"C:\\a.xml"));
    }
}

TEST_F(FileOpsTest, SetLastWriteTimeChangesOnlyTheWriteTime) {
    const std::string file = DriveC() + "/a.xml";
    WriteFile(file, "contenido");
    ASSERT_TRUE(SetTimes(file, kMarch2018, kMarch2018));

    EXPECT_TRUE(platform::SetLastWriteTime(u"C:\\a.xml", AsFileTime(kJune2018)));
    struct stat st = StatOf(file);
    EXPECT_TRUE(SameTime(st.st_mtim, kJune2018));
    EXPECT_TRUE(SameTime(st.st_atim, kMarch2018));
    EXPECT_EQ(ReadFile(file), "contenido");
}

TEST_F(FileOpsTest, SetLastWriteTimeRefusesWhatCannotBeWritten) {
    WriteFile(DriveC() + "/fijo.xml", "x");
    fs::permissions(DriveC() + "/fijo.xml", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteFile(DriveC() + "/marcado.xml", "x");
    const bool marked = SetDosAttribute(DriveC() + "/marcado.xml", "0x1");
    fs::create_directory(DriveC() + "/sub");
    for (const char* name : {"fijo.xml", "marcado.xml", "sub"}) {
        ASSERT_TRUE(SetTimes(DriveC() + "/" + name, kMarch2018, kMarch2018));
    }

    struct Case {
        std::u16string path;
        std::string host;  // empty when there is no file to keep its time
    } cases[] = {
        {u"C:\\fijo.xml", DriveC() + "/fijo.xml"},  // no write bit: read-only for root too
        {u"C:\\sub", DriveC() + "/sub"},
        {u"C:\\missing.xml", ""},
        {u"\\\\server\\share\\a.xml", ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(platform::SetLastWriteTime(c.path, AsFileTime(kJune2018))) << platform::ToUtf8Lossy(c.path);
        if (!c.host.empty()) {
            EXPECT_TRUE(SameTime(StatOf(c.host).st_mtim, kMarch2018)) << c.host;
        }
    }
    EXPECT_FALSE(Exists(DriveC() + "/missing.xml"));
    if (marked) {
        EXPECT_FALSE(platform::SetLastWriteTime(u"C:\\marcado.xml", AsFileTime(kJune2018)));
        EXPECT_TRUE(SameTime(StatOf(DriveC() + "/marcado.xml").st_mtim, kMarch2018));
    }
}

TEST_F(FileOpsTest, MoveFileRenamesButNeverReplaces) {
    WriteFile(DriveC() + "/a.pdf", "origen");
    WriteFile(DriveC() + "/mes/ocupado.pdf", "destino");

    for (const char16_t* target : {u"C:\\mes\\ocupado.pdf", u"C:\\mes", u"C:\\falta\\a.pdf",
                                   u"\\\\server\\share\\a.pdf", u"Q:\\a.pdf", u"C:\\mes\\a?.pdf"}) {
        EXPECT_FALSE(platform::MoveFile(u"C:\\a.pdf", target)) << platform::ToUtf8Lossy(target);
    }
    EXPECT_FALSE(platform::MoveFile(u"C:\\missing.pdf", u"C:\\mes\\b.pdf"));
    EXPECT_EQ(ReadFile(DriveC() + "/a.pdf"), "origen");
    EXPECT_EQ(ReadFile(DriveC() + "/mes/ocupado.pdf"), "destino");
    EXPECT_FALSE(Exists(DriveC() + "/falta"));
    EXPECT_FALSE(Exists(DriveC() + "/mes/b.pdf"));

    EXPECT_TRUE(platform::MoveFile(u"C:\\a.pdf", u"C:\\mes\\a.pdf"));
    EXPECT_EQ(ReadFile(DriveC() + "/mes/a.pdf"), "origen");
    EXPECT_FALSE(Exists(DriveC() + "/a.pdf"));
}

TEST_F(FileOpsTest, MoveFileRefusesASourceAnotherWriterHolds) {
    WriteFile(DriveC() + "/a.pdf", "origen");
    {
        platform::AppendFile writer(u"C:\\a.pdf");
        EXPECT_FALSE(platform::MoveFile(u"C:\\a.pdf", u"C:\\b.pdf"));
        EXPECT_TRUE(Exists(DriveC() + "/a.pdf"));
        EXPECT_FALSE(Exists(DriveC() + "/b.pdf"));
    }
    EXPECT_TRUE(platform::MoveFile(u"C:\\a.pdf", u"C:\\b.pdf"));
}

TEST_F(FileOpsTest, MoveAcrossFileSystemsKeepsContentModeOwnerTimesAndAttribute) {
    if (!MountDriveD(1 << 20)) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string source = DriveC() + "/a.pdf";
    std::string content;
    for (int i = 0; content.size() < 200000; ++i) content += std::to_string(i) + ",";  // more than one read
    WriteFile(source, content);
    // Where the process may not give files away, only the rest is checked.
    const bool owned = ::chown(source.c_str(), 1234, 5678) == 0;
    // The mode after the owner: a change of owner clears the set-user-id bit.
    fs::permissions(source, static_cast<fs::perms>(04750));
    const std::string attribute("0x21\0\x04\x00\x04", 8);
    WriteFile(DriveD() + "/probe", "x");
    const bool attributes = SetDosAttribute(source, attribute) && SetDosAttribute(DriveD() + "/probe", attribute);
    ASSERT_TRUE(SetTimes(source, kMarch2018, kJune2018));
    fs::create_directory(DriveD() + "/mes");

    ASSERT_TRUE(platform::MoveFile(u"C:\\a.pdf", u"D:\\mes\\a.pdf"));
    const std::string target = DriveD() + "/mes/a.pdf";
    struct stat st = StatOf(target);  // before reading it moves the access time
    EXPECT_EQ(st.st_mode & 07777, 04750u);
    if (owned) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_TRUE(SameTime(st.st_mtim, kJune2018));
    EXPECT_TRUE(SameTime(st.st_atim, kMarch2018));
    if (attributes) {
        EXPECT_EQ(DosAttributeOf(target), attribute);
    }
    EXPECT_EQ(ReadFile(target), content);
    EXPECT_FALSE(Exists(source));
}

TEST_F(FileOpsTest, MoveAcrossFileSystemsLeavesTheSourceWhenRefusedOrCut) {
    if (!MountDriveD(128 << 10)) GTEST_SKIP() << "cannot mount a tmpfs here";
    WriteFile(DriveC() + "/a.pdf", "origen");
    WriteFile(DriveD() + "/ocupado.pdf", "destino");
    EXPECT_FALSE(platform::MoveFile(u"C:\\a.pdf", u"D:\\ocupado.pdf"));
    EXPECT_FALSE(platform::MoveFile(u"C:\\a.pdf", u"D:\\falta\\a.pdf"));
    EXPECT_EQ(ReadFile(DriveC() + "/a.pdf"), "origen");
    EXPECT_EQ(ReadFile(DriveD() + "/ocupado.pdf"), "destino");
    fs::create_directory(DriveC() + "/mes");
    EXPECT_FALSE(platform::MoveFile(u"C:\\mes", u"D:\\mes"));  // a folder is not copied
    EXPECT_TRUE(fs::is_directory(DriveC() + "/mes"));

    // Too big for the drive: the copy fails half way and is taken away.
    const std::string big(512 * 1024, 'b');
    WriteFile(DriveC() + "/grande.pdf", big);
    EXPECT_FALSE(platform::MoveFile(u"C:\\grande.pdf", u"D:\\grande.pdf"));
    EXPECT_FALSE(Exists(DriveD() + "/grande.pdf"));
    EXPECT_EQ(ReadFile(DriveC() + "/grande.pdf"), big);
}
