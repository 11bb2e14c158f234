#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/log_writer.h"
#include "tests/log_writer_test.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;

// A second copy of the program logging to the same day's file at that moment.
TEST_F(LogWriterTest, AnotherWriterHoldingTheDaysFileIsWaitedForAWhile) {
    FixClock(2018, 3, 5, 12, 0, 0);
    const fs::path day = Host(C(u"ZeriDiradu180305.txt"));
    WriteFile(day, "antes\r\n");
    auto holdDay = [&day] {
        return ::CreateFileW(day.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    DrivenWait wait;
    HANDLE other = holdDay();
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    wait.atPause = [other](int pause) {
        if (pause == 3) ::CloseHandle(other);
    };
    EXPECT_TRUE(support::EscribeLog(C(u"ZeriDiradu"), u"tras la espera"));
    EXPECT_EQ(wait.pauses, 3);  // written as soon as the other let go
    EXPECT_EQ(ReadFile(day), "antes\r\ntras la espera\r\n");
    EXPECT_FALSE(Exists(Fatal()));

    // Held all along: the line goes to the emergency file, and nothing raises.
    wait.atPause = nullptr;
    other = holdDay();
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(support::EscribeLog(C(u"ZeriDiradu"), u"sin lugar"));
    ::CloseHandle(other);
    EXPECT_EQ(ReadFile(day), "antes\r\ntras la espera\r\n");
    EXPECT_EQ(ReadFile(Fatal()), "sin lugar\r\n");

    EXPECT_TRUE(support::EscribeLog(C(u"ZeriDiradu"), u"linea"));
    EXPECT_EQ(ReadFile(day), "antes\r\ntras la espera\r\nlinea\r\n");
}
