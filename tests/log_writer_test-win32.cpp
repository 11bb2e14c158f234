#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/error.h"
#include "support/log_writer.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;

class LogWriterTest : public ScratchTest {
protected:
    static fs::path Fatal() { return Host(u"c:\\fatalerr.txt"); }
};

// A second copy of the program logging to the same day's file at that moment.
TEST_F(LogWriterTest, AnotherWriterHoldingTheDaysFileGetsTheSharingError) {
    FixClock(2018, 3, 5, 12, 0, 0);
    const fs::path day = Host(C(u"ZeriDiradu180305.txt"));
    WriteFile(day, "antes\r\n");
    HANDLE other = ::CreateFileW(day.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    try {
        support::EscribeLog(C(u"ZeriDiradu"), u"linea");
        ADD_FAILURE() << "no error for a held file";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "I/O error 32");
    }
    ::CloseHandle(other);
    EXPECT_EQ(ReadFile(day), "antes\r\n");
    EXPECT_FALSE(Exists(Fatal()));

    EXPECT_TRUE(support::EscribeLog(C(u"ZeriDiradu"), u"linea"));
    EXPECT_EQ(ReadFile(day), "antes\r\nlinea\r\n");
}
