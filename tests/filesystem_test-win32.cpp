#include <gtest/gtest.h>

#include "platform/filesystem.h"
#include "tests/scratch.h"

class FileSystemWin32Test : public ScratchTest {};

// Only the attribute hides on Windows (Wine needs ShowDotFiles for that, which
// the run sets).
TEST_F(FileSystemWin32Test, ADotFileIsNotHidden) {
    WriteFile(DriveC() / ".factura.xml", "x");

    auto entries = platform::FindFiles(C(u"*.xml"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, u".factura.xml");
    EXPECT_FALSE(entries[0].attributes.hidden);
}
