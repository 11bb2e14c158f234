#include <windows.h>

#include <gtest/gtest.h>

#include "support/file_helpers.h"
#include "tests/file_helpers_test.h"

using FileHelpersWin32Test = FileHelpersTest;

// Another program holding the file and sharing nothing: the time still comes
// from the folder's entry.
TEST_F(FileHelpersWin32Test, LeeFechaArchReadsAFileHeldWithoutSharing) {
    WriteFile(File(), "x");
    SetWriteTime(File(), Utc(2018, 6, 15, 16, 0, 0));

    HANDLE holder = ::CreateFileW(File().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    double read = -1;
    EXPECT_NO_THROW(read = support::LeeFechaArch(C(u"f.xml")));
    ::CloseHandle(holder);
    EXPECT_DOUBLE_EQ(read, Fecha(2018, 6, 15, 10, 0, 0));
}
