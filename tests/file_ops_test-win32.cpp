#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;

class FileOpsWin32Test : public ScratchTest {};

// A writer of another program that lets others read but not delete: the move
// is refused on the same volume and across volumes, where a copy could be made.
TEST_F(FileOpsWin32Test, MoveRefusesASourceAWriterHoldsSharingOnlyReads) {
    WriteFile(DriveC() / "a.pdf", "origen");
    std::vector<std::u16string> targets = {C(u"b.pdf")};
    std::optional<std::u16string> other = OtherVolume();
    if (other) targets.push_back(*other + u"\\b.pdf");

    HANDLE writer = ::CreateFileW((DriveC() / "a.pdf").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    for (const std::u16string& target : targets) {
        EXPECT_FALSE(platform::MoveWithoutReplacing(C(u"a.pdf"), target)) << Utf8(target);
        EXPECT_FALSE(Exists(Host(target))) << Utf8(target);
    }
    ::CloseHandle(writer);
    EXPECT_EQ(ReadFile(DriveC() / "a.pdf"), "origen");
    EXPECT_TRUE(platform::MoveWithoutReplacing(C(u"a.pdf"), targets.back()));
    EXPECT_EQ(ReadFile(Host(targets.back())), "origen");
}
