#include <gtest/gtest.h>

#include <filesystem>

#include "platform/filesystem.h"
#include "platform/paths.h"
#include "platform/unicode.h"
#include "tests/temp_prefix.h"

namespace fs = std::filesystem;
using platform::HostPath;
using platform::WindowsPath;

class PathsTest : public PrefixTest {};

TEST_F(PathsTest, DrivePathsGoThroughTheDriveLinks) {
    const std::string c = Prefix() + "/dosdevices/c:";
    struct Case {
        std::u16string windows;
        std::string host;
    } cases[] = {
        {u"C:\\x\\a.xml", c + "/x/a.xml"},
        {u"c:/x//a.xml", c + "/x/a.xml"},
        {u"C:\\x\\\\y\\", c + "/x/y"},
        {u"C:", c},
        {u"C:\\", c},
        {u"C:\\..\\..\\x\\.\\y\\..\\z", c + "/x/z"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(HostPath(k.windows), k.host) << platform::ToUtf8Lossy(k.windows);
    }
    EXPECT_FALSE(platform::DirectoryExists(u"Q:\\"));  // a letter without a link
    EXPECT_FALSE(platform::CreateDirectory(u"Q:"));
    EXPECT_FALSE(Exists(Prefix() + "/dosdevices/q:"));
    EXPECT_TRUE(platform::DirectoryExists(u"C:\\"));
}

TEST_F(PathsTest, PathsThatCannotExistHereResolveToNothing) {
    const std::u16string cases[] = {
        u"", u"\\\\server\\share\\x", u"//server/share", u"C:\\a*b", u"C:\\a?b",
        u"C:\\a|b", u"C:\\a\"b", u"C:\\a<b", u"C:\\a\tb", u"C:\\a\nb", u"C:\\x:y", u"Q:\\x",
    };
    for (const std::u16string& path : cases) EXPECT_FALSE(HostPath(path)) << platform::ToUtf8Lossy(path);
}

TEST_F(PathsTest, RootedAndRelativePathsFollowTheCurrentFolder) {
    fs::create_directories(DriveC() + "/base");
    fs::current_path(DriveC() + "/base");
    EXPECT_EQ(HostPath(u"\\x"), Prefix() + "/dosdevices/c:/x");
    EXPECT_EQ(HostPath(u"sub\\f.xml"), Prefix() + "/dosdevices/c:/base/sub/f.xml");
    EXPECT_EQ(HostPath(u"..\\f.xml"), Prefix() + "/dosdevices/c:/f.xml");

    fs::current_path(Root());
    EXPECT_EQ(HostPath(u"\\home\\ana\\facturas"), Prefix() + "/dosdevices/z:/home/ana/facturas");
    EXPECT_EQ(HostPath(u"/home/ana/facturas"), Prefix() + "/dosdevices/z:/home/ana/facturas");

    // A current folder that is gone leaves nothing to be relative to.
    fs::create_directory(Root() + "/gone");
    fs::current_path(Root() + "/gone");
    fs::remove(Root() + "/gone");
    EXPECT_FALSE(HostPath(u"logs\\a.txt"));
    EXPECT_FALSE(HostPath(u"\\logs\\a.txt"));
    EXPECT_EQ(HostPath(u"C:\\logs"), Prefix() + "/dosdevices/c:/logs");
}

TEST_F(PathsTest, AMappingMadeLaterDoesNotMoveTheCurrentFolder) {
    fs::create_directories(Root() + "/datos");
    fs::current_path(Root() + "/datos");
    EXPECT_EQ(HostPath(u"\\x"), Prefix() + "/dosdevices/z:/x");
    MapDrive('d', Root() + "/datos");
    EXPECT_EQ(HostPath(u"\\x"), Prefix() + "/dosdevices/z:/x");
    // Found to be another and then this one again, the current folder is on D:.
    fs::current_path(Root());
    EXPECT_EQ(HostPath(u"\\x"), Prefix() + "/dosdevices/z:/x");
    fs::current_path(Root() + "/datos");
    EXPECT_EQ(HostPath(u"\\x"), Prefix() + "/dosdevices/d:/x");
    EXPECT_EQ(HostPath(u"f.xml"), Prefix() + "/dosdevices/d:/f.xml");
}

TEST_F(PathsTest, HostPathsMapBackThroughTheDeepestDrive) {
    fs::create_directories(DriveC() + "/inetpub");
    MapDrive('d', Root() + "/datos");
    struct Case {
        std::string host;
        std::u16string windows;
    } cases[] = {
        {DriveC() + "/inetpub", u"C:\\inetpub"},
        {DriveC() + "/inetpub/tmp.xml", u"C:\\inetpub\\tmp.xml"},  // need not exist
        {DriveC(), u"C:\\"},
        {Root() + "/datos/x.pdf", u"D:\\x.pdf"},
        {"/", u"Z:\\"},
    };
    for (const Case& k : cases) EXPECT_EQ(WindowsPath(k.host), k.windows) << k.host;
    std::u16string root = *platform::DecodeUtf8(Root());
    for (char16_t& ch : root) if (ch == u'/') ch = u'\\';
    EXPECT_EQ(WindowsPath(Root()), u"Z:" + root);
}
