#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/unicode.h"
#include "tests/temp_prefix.h"

namespace fs = std::filesystem;

class FileSystemTest : public PrefixTest {
protected:
    // False where the file system keeps no extended attributes.
    bool SetDosAttribute(const std::string& path, const std::string& text) {
        return ::setxattr(path.c_str(), "user.DOSATTRIB", text.data(), text.size(), 0) == 0;
    }
};

TEST_F(FileSystemTest, AttributesFromNameModeAndKind) {
    WriteFile(DriveC() + "/plain.xml", "x");
    WriteFile(DriveC() + "/.oculto.xml", "x");
    WriteFile(DriveC() + "/fijo.xml", "x");
    fs::permissions(DriveC() + "/fijo.xml", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(DriveC() + "/sub");

    auto plain = platform::GetAttributes(u"C:\\plain.xml");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->directory || plain->hidden || plain->system || plain->readOnly);
    EXPECT_TRUE(platform::GetAttributes(u"C:\\.oculto.xml")->hidden);
    EXPECT_TRUE(platform::GetAttributes(u"C:\\fijo.xml")->readOnly);  // no write bit: read-only for root too
    EXPECT_TRUE(platform::GetAttributes(u"C:\\sub")->directory);
    EXPECT_FALSE(platform::GetAttributes(u"C:\\missing.xml"));
}

TEST_F(FileSystemTest, AttributesFromTheDosAttribute) {
    struct Case {
        std::string text;
        bool hidden, system, readOnly;
    } cases[] = {
        {"0x1", false, false, true},
        {"0x2", true, false, false},
        {"0x4", false, true, false},
        {"0x26", true, true, false},
        {std::string("0x21\0\x04\x00\x04", 8), false, false, true},  // text then a binary record
        {"2", false, false, false},                                    // not the 0x form
        {std::string("0x2\0", 4) + std::string(300, '\x7F'), true, false, false},  // a long record
    };
    for (const Case& c : cases) {
        std::string path = DriveC() + "/f.xml";
        WriteFile(path, "x");
        if (!SetDosAttribute(path, c.text)) GTEST_SKIP() << "no extended attributes here";
        auto attributes = platform::GetAttributes(u"C:\\f.xml");
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->hidden, c.hidden) << c.text;
        EXPECT_EQ(attributes->system, c.system) << c.text;
        EXPECT_EQ(attributes->readOnly, c.readOnly) << c.text;
        fs::remove(path);
    }
}

TEST_F(FileSystemTest, ListingLeavesOutNamesWindowsCannotHold) {
    const std::string folder = DriveC() + "/mes";
    for (const char* name : {"a.xml", ".oculto.xml", "b\\c.xml", "tab\tname.xml", "nl\nname.xml",
                             "q?x.xml", "p|x.xml", "col:on.xml", "\xFF.xml", "c1\xC2\x85.xml"}) {
        WriteFile(folder + "/" + name, "x");
    }
    fs::create_directory(folder + "/sub");
    fs::create_symlink(folder + "/gone.xml", folder + "/dangling.xml");

    std::vector<std::u16string> names;
    for (const auto& entry : platform::ListFolder(u"C:\\mes")) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u".oculto.xml", u"a.xml", u"c1\u0085.xml", u"sub"}));
    EXPECT_TRUE(platform::ListFolder(u"C:\\no-such-folder").empty());
}

TEST_F(FileSystemTest, FoldersAreMadeOneLevelAtATime) {
    EXPECT_TRUE(platform::CreateDirectory(u"C:\\uno"));
    EXPECT_TRUE(platform::DirectoryExists(u"C:\\uno"));
    EXPECT_FALSE(platform::CreateDirectory(u"C:\\uno"));
    EXPECT_FALSE(platform::CreateDirectory(u"C:\\dos\\tres"));
    EXPECT_FALSE(platform::CreateDirectory(u"\\\\server\\share"));
    EXPECT_TRUE(platform::EnterableFolderAt(u"C:\\uno"));
    EXPECT_FALSE(platform::EnterableFolderAt(u"C:\\dos"));
}

namespace {

std::vector<std::u16string> SortedNames(const std::vector<platform::FolderEntry>& entries) {
    std::vector<std::u16string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(FileSystemTest, FindFilesMatchesTheMaskWithoutRegardToCase) {
    const std::string folder = DriveC() + "/mes";
    for (const char* name : {"a.xml", "b.XML", "c.txt", ".oculto.xml", "q?.xml", "sin_punto"}) {
        WriteFile(folder + "/" + name, "x");
    }
    fs::create_directory(folder + "/dir.xml");
    fs::create_symlink(folder + "/gone.xml", folder + "/dangling.xml");

    // Hidden entries and folders come back, with their attributes, for the caller to choose.
    auto entries = platform::FindFiles(u"C:\\mes\\*.xml");
    EXPECT_EQ(SortedNames(entries), (std::vector<std::u16string>{u".oculto.xml", u"a.xml", u"b.XML", u"dir.xml"}));
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.attributes.directory, entry.name == u"dir.xml");
        EXPECT_EQ(entry.attributes.hidden, entry.name == u".oculto.xml");
    }
    EXPECT_EQ(platform::FindFiles(u"C:\\mes\\*.*").size(), platform::ListFolder(u"C:\\mes").size());
    EXPECT_EQ(SortedNames(platform::FindFiles(u"C:\\mes\\sin_punto.*")), (std::vector<std::u16string>{u"sin_punto"}));
    EXPECT_TRUE(platform::FindFiles(u"C:\\mes\\*.pdf").empty());
    EXPECT_TRUE(platform::FindFiles(u"C:\\no-such-folder\\*.*").empty());
    EXPECT_TRUE(platform::FindFiles(u"C:\\mes\\").empty());
}

TEST_F(FileSystemTest, FindFilesTakesTheFolderBeforeTheLastSeparator) {
    WriteFile(DriveC() + "/raiz.xml", "x");
    WriteFile(DriveC() + "/mes/a.xml", "x");
    WriteFile(DriveC() + "/mes/sub/b.xml", "x");
    fs::current_path(DriveC() + "/mes");

    struct Case {
        const char16_t* pattern;
        const char16_t* found;
    } cases[] = {
        {u"C:\\mes\\*.xml", u"a.xml"},
        {u"C:/mes/*.xml", u"a.xml"},
        {u"C:\\mes/sub\\*.xml", u"b.xml"},
        {u"C:\\mes\\\\*.xml", u"a.xml"},  // a folder given with its trailing separator
        {u"C:*.xml", u"raiz.xml"},
        {u"C:\\*.xml", u"raiz.xml"},
        {u"\\*.xml", u"raiz.xml"},  // the root of the current drive
        {u"*.xml", u"a.xml"},       // the current folder
        {u"sub\\*.xml", u"b.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SortedNames(platform::FindFiles(c.pattern)), (std::vector<std::u16string>{c.found}))
            << platform::ToUtf8Lossy(c.pattern);
    }
}
