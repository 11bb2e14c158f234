#include <gtest/gtest.h>

#include <filesystem>

#include "platform/filesystem.h"
#include "platform/paths-posix.h"
#include "platform/unicode.h"
#include "tests/prefix_test-posix.h"

namespace fs = std::filesystem;
using platform::HostPath;
using platform::WindowsPath;

class PathsTest : public PrefixTest {
protected:
    // A drive's link in the prefix, as HostPath names what lies through it.
    std::string Link(char letter, const std::string& rest = "") const {
        return (Prefix() / "dosdevices" / (std::string(1, letter) + ":")).string() + rest;
    }
};

TEST_F(PathsTest, DrivePathsGoThroughTheDriveLinks) {
    struct Case {
        std::u16string windows;
        std::string host;
    } cases[] = {
        {u"C:\\x\\a.xml", Link('c', "/x/a.xml")},
        {u"c:/x//a.xml", Link('c', "/x/a.xml")},
        {u"C:\\x\\\\y\\", Link('c', "/x/y")},
        {u"C:", Link('c')},
        {u"C:\\", Link('c')},
        {u"C:\\..\\..\\x\\.\\y\\..\\z", Link('c', "/x/z")},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(HostPath(k.windows), k.host) << Utf8(k.windows);
    }
    EXPECT_FALSE(platform::DirectoryExists(u"Q:\\"));  // a letter without a link
    EXPECT_FALSE(platform::MakeDirectory(u"Q:"));
    EXPECT_FALSE(Exists(Link('q')));
    EXPECT_TRUE(platform::DirectoryExists(u"C:\\"));
}

TEST_F(PathsTest, PathsThatCannotExistHereResolveToNothing) {
    const std::u16string cases[] = {
        u"", u"\\\\server\\share\\x", u"//server/share", u"C:\\a*b", u"C:\\a?b",
        u"C:\\a|b", u"C:\\a\"b", u"C:\\a<b", u"C:\\a\tb", u"C:\\a\nb", u"C:\\x:y", u"Q:\\x",
    };
    for (const std::u16string& path : cases) EXPECT_FALSE(HostPath(path)) << Utf8(path);
}

TEST_F(PathsTest, RootedAndRelativePathsFollowTheCurrentFolder) {
    fs::create_directories(DriveC() / "base");
    fs::current_path(DriveC() / "base");
    EXPECT_EQ(HostPath(u"\\x"), Link('c', "/x"));
    EXPECT_EQ(HostPath(u"/home/ana/facturas"), Link('z', "/home/ana/facturas"));  // as the shell took it
    EXPECT_EQ(HostPath(u"sub\\f.xml"), Link('c', "/base/sub/f.xml"));
    EXPECT_EQ(HostPath(u"..\\f.xml"), Link('c', "/f.xml"));

    fs::current_path(Root());
    EXPECT_EQ(HostPath(u"\\home\\ana\\facturas"), Link('z', "/home/ana/facturas"));
    EXPECT_EQ(HostPath(u"/home/ana/facturas"), Link('z', "/home/ana/facturas"));

    // A current folder that is gone leaves nothing to be relative to.
    fs::create_directory(Root() / "gone");
    fs::current_path(Root() / "gone");
    fs::remove(Root() / "gone");
    EXPECT_FALSE(HostPath(u"logs\\a.txt"));
    EXPECT_FALSE(HostPath(u"\\logs\\a.txt"));
    EXPECT_EQ(HostPath(u"C:\\logs"), Link('c', "/logs"));
}

TEST_F(PathsTest, AMappingMadeLaterDoesNotMoveTheCurrentFolder) {
    fs::create_directories(Root() / "datos");
    fs::current_path(Root() / "datos");
    EXPECT_EQ(HostPath(u"\\x"), Link('z', "/x"));
    MapDrive('d', Root() / "datos");
    EXPECT_EQ(HostPath(u"\\x"), Link('z', "/x"));
    // Found to be another and then this one again, the current folder is on D:.
    fs::current_path(Root());
    EXPECT_EQ(HostPath(u"\\x"), Link('z', "/x"));
    fs::current_path(Root() / "datos");
    EXPECT_EQ(HostPath(u"\\x"), Link('d', "/x"));
    EXPECT_EQ(HostPath(u"/x"), Link('z', "/x"));
    EXPECT_EQ(HostPath(u"f.xml"), Link('d', "/f.xml"));
}

TEST_F(PathsTest, HostPathsMapBackThroughTheDeepestDrive) {
    const fs::path driveC = Prefix() / "drive_c";  // the folder itself, not its link
    fs::create_directories(driveC / "inetpub");
    MapDrive('d', Root() / "datos");
    struct Case {
        fs::path host;
        std::u16string windows;
    } cases[] = {
        {driveC / "inetpub", u"C:\\inetpub"},
        {driveC / "inetpub" / "tmp.xml", u"C:\\inetpub\\tmp.xml"},  // need not exist
        {driveC, u"C:\\"},
        {Root() / "datos" / "x.pdf", u"D:\\x.pdf"},
        {"/", u"Z:\\"},
    };
    for (const Case& k : cases) EXPECT_EQ(WindowsPath(k.host.string()), k.windows) << k.host;
    std::u16string root = *platform::DecodeUtf8(Root().string());
    for (char16_t& ch : root) if (ch == u'/') ch = u'\\';
    EXPECT_EQ(WindowsPath(Root().string()), u"Z:" + root);
}

TEST_F(PathsTest, NamesWindowsCannotHoldMapBothWaysByteForByte) {
    const std::string names[] = {"a\xF1o.xml", "q?x:y.xml", "b\\c.xml", "\xEF\x80\xA2.xml"};
    for (const std::string& name : names) {
        const std::string host = Link('c', "/mes/" + name);
        const std::u16string windows = u"C:\\mes\\" + platform::ProgramName(name);
        EXPECT_EQ(HostPath(windows), host) << name;
        WriteFile(Prefix() / "drive_c" / "mes" / name, "x");
        EXPECT_EQ(WindowsPath((Prefix() / "drive_c" / "mes" / name).string()), windows) << name;
    }
}
