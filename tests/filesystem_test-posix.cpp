#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "tests/filesystem_test.h"
#include "tests/prefix_test-posix.h"

namespace fs = std::filesystem;

namespace {

// False where the file system keeps no extended attributes.
bool SetDosAttribute(const fs::path& path, const std::string& text) {
    return ::setxattr(path.c_str(), "user.DOSATTRIB", text.data(), text.size(), 0) == 0;
}


}  // namespace

class FileSystemPosixTest : public PrefixTest {};

TEST_F(FileSystemPosixTest, AttributesFromNameAndMode) {
    WriteFile(DriveC() / ".oculto.xml", "x");
    WriteFile(DriveC() / "fijo.xml", "x");
    fs::permissions(DriveC() / "fijo.xml", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    auto entries = platform::FindFiles(u"C:\\*");
    ASSERT_EQ(SortedNames(entries), (Names{u".oculto.xml", u"fijo.xml"}));
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.attributes.hidden, entry.name == u".oculto.xml");
        EXPECT_EQ(entry.attributes.readOnly, entry.name == u"fijo.xml");  // no write bit: read-only for root too
        EXPECT_FALSE(entry.attributes.system || entry.attributes.directory);
    }
}

TEST_F(FileSystemPosixTest, AttributesFromTheDosAttributeText) {
    struct Case {
        std::string text;
        bool hidden, system, readOnly;
    } cases[] = {
        {"0x26", true, true, false},
        {std::string("0x21\0\x04\x00\x04", 8), false, false, true},  // text then a binary record
        {"2", false, false, false},                                    // not the 0x form
        {std::string("0x2\0", 4) + std::string(300, '\x7F'), true, false, false},  // a long record
    };
    const fs::path path = DriveC() / "f.xml";
    WriteFile(path, "x");
    for (const Case& c : cases) {
        if (!SetDosAttribute(path, c.text)) SKIP_WHERE_IT_CANNOT_RUN("no extended attributes here");
        auto entries = platform::FindFiles(u"C:\\f.xml");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].attributes.hidden, c.hidden) << c.text;
        EXPECT_EQ(entries[0].attributes.system, c.system) << c.text;
        EXPECT_EQ(entries[0].attributes.readOnly, c.readOnly) << c.text;
    }
}

TEST_F(FileSystemPosixTest, EveryHostNameIsListedAsAWindowsName) {
    const fs::path folder = DriveC() / "mes";
    for (const char* name : {"a.xml", ".oculto.xml", "b\\c.xml", "tab\tname.xml", "q?x.xml", "col:on.xml",
                             "\xF1.xml", "c1\xC2\x85.xml"}) {
        WriteFile(folder / name, "x");
    }
    fs::create_directory(folder / "sub");
    fs::create_symlink(folder / "gone.xml", folder / "dangling.xml");

    EXPECT_EQ(SortedNames(platform::FindFiles(u"C:\\mes\\*")),
              (Names{u".oculto.xml", u"a.xml", u"b\uF026c.xml", u"c1\u0085.xml", u"col\uF022on.xml",
                     u"q\uF025x.xml", u"sub", u"tab\uF009name.xml", u"\xDCF1.xml"}));
    // Hidden entries come back, for the caller to choose.
    auto xml = platform::FindFiles(u"C:\\mes\\*.xml");
    EXPECT_EQ(xml.size(), 8u);
    for (const auto& entry : xml) {
        EXPECT_EQ(entry.attributes.hidden, entry.name == u".oculto.xml");
        EXPECT_FALSE(entry.unreachable);
    }
    EXPECT_TRUE(platform::FindFiles(u"C:\\no-such-folder\\*").empty());
}

TEST_F(FileSystemPosixTest, FindFilesOnTheDriveRoot) {
    WriteFile(DriveC() / "raiz.xml", "x");
    WriteFile(DriveC() / "mes" / "a.xml", "x");
    fs::current_path(DriveC() / "mes");

    struct Case {
        const char16_t* pattern;
        const char16_t* found;
    } cases[] = {
        {u"C:/mes/*.xml", u"a.xml"},
        {u"C:*.xml", u"raiz.xml"},
        {u"\\*.xml", u"raiz.xml"},  // the root of the current drive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SortedNames(platform::FindFiles(c.pattern)), (Names{c.found})) << Utf8(c.pattern);
    }
}

TEST_F(FileSystemPosixTest, AFolderThatMayNotBeReadCannotBeListed) {
    fs::create_directories(DriveC() / "cerrada" / "mes");
    fs::permissions(DriveC() / "cerrada", fs::perms::none);

    std::optional<unsigned> closed, inside;
    ASSERT_TRUE(AsUnprivileged([&] {
        closed = platform::FolderListingError(u"C:\\cerrada");
        inside = platform::FolderListingError(u"C:\\cerrada\\mes");
    })) << "capabilities cannot be dropped here";
    fs::permissions(DriveC() / "cerrada", fs::perms::owner_all);
    EXPECT_EQ(closed, platform::kErrorAccessDenied);
    EXPECT_EQ(inside, platform::kErrorAccessDenied);
}

TEST_F(FileSystemPosixTest, EntriesOfAFolderThatCannotBeEnteredCannotBeReached) {
    WriteFile(DriveC() / "mes" / "a.xml", "x");
    WriteFile(DriveC() / "mes" / ".b.xml", "x");
    fs::permissions(DriveC() / "mes", fs::perms::owner_read);

    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(AsUnprivileged([&] { entries = platform::FindFiles(u"C:\\mes\\*"); }))
        << "capabilities cannot be dropped here";
    fs::permissions(DriveC() / "mes", fs::perms::owner_all);
    ASSERT_EQ(SortedNames(entries), (Names{u".b.xml", u"a.xml"}));
    for (const auto& entry : entries) {
        EXPECT_TRUE(entry.unreachable);
        EXPECT_EQ(entry.attributes.hidden, entry.name == u".b.xml");
    }
}
