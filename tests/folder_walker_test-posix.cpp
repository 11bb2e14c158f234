#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/folder_walker.h"
#include "tests/prefix_test-posix.h"

namespace fs = std::filesystem;

using Paths = std::vector<std::u16string>;

class FolderWalkerPosixTest : public PrefixTest {
protected:
    Paths Walk(const std::u16string& folder, bool recurse) {
        Paths seen;
        int countTrue = 0, countFalse = 0;
        support::ProcesaArchs(
            folder, u"*.xml", countTrue,
            [&](const std::u16string& path) {
                seen.push_back(path);
                return true;
            },
            countFalse, recurse);
        std::sort(seen.begin(), seen.end());
        return seen;
    }
};

TEST_F(FolderWalkerPosixTest, DotFilesAreLeftOutAndFilesWithoutWriteBitsOffered) {
    const fs::path folder = DriveC() / "mes";
    WriteFile(folder / ".oculto.xml", "x");
    WriteFile(folder / "fijo.xml", "x");
    fs::permissions(folder / "fijo.xml", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteFile(folder / ".sub" / "dentro.xml", "x");  // a hidden folder is still walked

    EXPECT_EQ(Walk(u"C:\\mes", true), (Paths{u"C:\\mes\\.sub\\dentro.xml", u"C:\\mes\\fijo.xml"}));
}

TEST_F(FolderWalkerPosixTest, AnEmptyFolderIsTheRootOfTheCurrentDrive) {
    WriteFile(DriveC() / "a.xml", "x");
    WriteFile(DriveC() / "mes" / "b.xml", "x");
    fs::current_path(DriveC() / "mes");

    EXPECT_EQ(Walk(u"", false), (Paths{u"\\a.xml"}));
}
