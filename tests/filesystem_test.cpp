#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "tests/filesystem_test.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;

class FileSystemTest : public ScratchTest {};

TEST_F(FileSystemTest, AttributesComeBackWithTheEntries) {
    struct Case {
        const char* name;
        bool readOnly, hidden, system;
    } cases[] = {
        {"plain.xml", false, false, false},
        {"fijo.xml", true, false, false},
        {"oculto.xml", false, true, false},
        {"sistema.xml", false, false, true},
        {"todo.xml", true, true, true},
    };
    for (const Case& c : cases) {
        WriteFile(DriveC() / "mes" / c.name, "x");
        if (!SetDosAttributes(DriveC() / "mes" / c.name, c.readOnly, c.hidden, c.system)) {
            SKIP_WHERE_IT_CANNOT_RUN("no DOS attributes here");
        }
    }
    fs::create_directory(DriveC() / "mes" / "sub");

    auto entries = platform::FindFiles(C(u"mes\\*"));
    ASSERT_EQ(entries.size(), std::size(cases) + 1);
    for (const auto& entry : entries) {
        const platform::FileAttributes& got = entry.attributes;
        if (entry.name == u"sub") {
            EXPECT_TRUE(got.directory);
            EXPECT_FALSE(got.hidden || got.system || got.readOnly);
            continue;
        }
        auto c = std::find_if(std::begin(cases), std::end(cases),
                              [&](const Case& each) { return Utf8(entry.name) == each.name; });
        ASSERT_NE(c, std::end(cases)) << Utf8(entry.name);
        EXPECT_FALSE(got.directory) << c->name;
        EXPECT_EQ(got.readOnly, c->readOnly) << c->name;
        EXPECT_EQ(got.hidden, c->hidden) << c->name;
        EXPECT_EQ(got.system, c->system) << c->name;
    }
}

TEST_F(FileSystemTest, FoldersAreMadeOneLevelAtATime) {
    EXPECT_TRUE(platform::MakeDirectory(C(u"uno")));
    EXPECT_TRUE(platform::DirectoryExists(C(u"uno")));
    EXPECT_TRUE(fs::is_directory(DriveC() / "uno"));
    EXPECT_FALSE(platform::MakeDirectory(C(u"uno")));
    EXPECT_FALSE(platform::MakeDirectory(C(u"dos\\tres")));
    EXPECT_FALSE(Exists(DriveC() / "dos"));
    EXPECT_FALSE(platform::MakeDirectory(u"\\\\server\\share"));
    EXPECT_TRUE(platform::EnterableFolderAt(C(u"uno")));
    EXPECT_FALSE(platform::EnterableFolderAt(C(u"dos")));
    WriteFile(DriveC() / "archivo", "x");
    EXPECT_FALSE(platform::DirectoryExists(C(u"archivo")));
    EXPECT_FALSE(platform::EnterableFolderAt(C(u"archivo")));
}

TEST_F(FileSystemTest, FindFilesMatchesTheMaskWithoutRegardToCase) {
    // "a.xmlold": Windows would match "*.xml" against its short name too.
    for (const char* name : {"a.xml", "b.XML", "c.txt", "a.xmlold", "sin_punto"}) {
        WriteFile(DriveC() / "mes" / name, "x");
    }
    fs::create_directory(DriveC() / "mes" / "dir.xml");

    // Folders come back, with their attributes, for the caller to choose.
    auto entries = platform::FindFiles(C(u"mes\\*.xml"));
    EXPECT_EQ(SortedNames(entries), (Names{u"a.xml", u"b.XML", u"dir.xml"}));
    for (const auto& entry : entries) EXPECT_EQ(entry.attributes.directory, entry.name == u"dir.xml");
    EXPECT_EQ(SortedNames(platform::FindFiles(C(u"mes\\*.*"))),
              (Names{u"a.xml", u"a.xmlold", u"b.XML", u"c.txt", u"dir.xml", u"sin_punto"}));
    EXPECT_EQ(SortedNames(platform::FindFiles(C(u"mes\\sin_punto.*"))), (Names{u"sin_punto"}));
    EXPECT_TRUE(platform::FindFiles(C(u"mes\\*.pdf")).empty());
    EXPECT_TRUE(platform::FindFiles(C(u"no-such-folder\\*.*")).empty());
    EXPECT_TRUE(platform::FindFiles(C(u"mes\\")).empty());
}

TEST_F(FileSystemTest, FindFilesTakesTheFolderBeforeTheLastSeparator) {
    WriteFile(DriveC() / "raiz.xml", "x");
    WriteFile(DriveC() / "mes" / "a.xml", "x");
    WriteFile(DriveC() / "mes" / "sub" / "b.xml", "x");
    fs::current_path(DriveC() / "mes");

    struct Case {
        std::u16string pattern;
        const char16_t* found;
    } cases[] = {
        {C(u"mes\\*.xml"), u"a.xml"},
        {C(u"mes/*.xml"), u"a.xml"},
        {C(u"mes/sub\\*.xml"), u"b.xml"},
        {C(u"mes\\\\*.xml"), u"a.xml"},  // a folder given with its trailing separator
        {C(u"*.xml"), u"raiz.xml"},
        {u"*.xml", u"a.xml"},  // the current folder
        {u"sub\\*.xml", u"b.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SortedNames(platform::FindFiles(c.pattern)), (Names{c.found})) << Utf8(c.pattern);
    }
}

TEST_F(FileSystemTest, WhyAFolderCannotBeListed) {
    fs::create_directories(DriveC() / "mes" / "vacia");
    WriteFile(DriveC() / "mes" / "a.xml", "x");

    struct Case {
        std::u16string folder;
        std::optional<unsigned> code;
    } cases[] = {
        {C(u"mes"), std::nullopt},
        {C(u"mes\\vacia"), std::nullopt},
        {C(u"mes\\"), std::nullopt},
        {C(u"no-existe"), platform::kErrorPathNotFound},
        {C(u"no-existe\\mes"), platform::kErrorPathNotFound},
        {u"Q:\\mes", platform::kErrorPathNotFound},  // a drive that is not there
        {C(u"mes\\a.xml"), platform::kErrorDirectory},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::FolderListingError(c.folder), c.code) << Utf8(c.folder);
    // Nothing answers there; each system has its own code for that.
    EXPECT_TRUE(platform::FolderListingError(u"\\\\servidor\\facturas\\mes").has_value());
}
