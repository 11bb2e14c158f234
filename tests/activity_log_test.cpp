#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/activity_log.h"
#include "platform/error.h"
#include "support/registry_store.h"
#include "tests/temp_prefix.h"

namespace fs = std::filesystem;

class ActivityLogTest : public PrefixTest {
protected:
    void SetUp() override {
        PrefixTest::SetUp();
        platform::SetClock(&clock_);
        clock_.Set(2018, 3, 5, 10, 0, 0);
    }
    std::string DefaultFolder() const { return DriveC() + "/inetpub/wwwroot/rudodoro/bitacora"; }

    app::ActivityLog log_;
};

TEST_F(ActivityLogTest, TheFirstLineWritesTheDefaultFolderAndMakesIt) {
    std::vector<std::u16string> observed;
    log_.SetObserver([&](const std::u16string& line, bool) { observed.push_back(line); });
    log_.log1(u"primera");
    EXPECT_EQ(log_.Lines(), std::deque<std::u16string>{u"primera"});
    EXPECT_EQ(log_.Selected(), 0);
    EXPECT_EQ(observed, std::vector<std::u16string>{u"primera"});
    EXPECT_EQ(ReadFile(DefaultFolder() + "/ZeriDiradu180305.txt"), "primera\r\n");
    EXPECT_NE(ReadFile(StorePath()).find("\"DirBitacora\"=\"C:\\\\inetpub\\\\wwwroot\\\\rudodoro\\\\bitacora\\\\\""),
              std::string::npos);
}

TEST_F(ActivityLogTest, TheListKeepsTheLast2000LinesAndTheFileAll) {
    int dropped = 0;
    log_.SetObserver([&](const std::u16string&, bool oldestDropped) { dropped += oldestDropped; });
    for (int n = 1; n <= 2001; ++n) {
        std::string text = std::to_string(n);
        log_.log1(std::u16string(text.begin(), text.end()));
    }
    ASSERT_EQ(log_.Lines().size(), 2000u);
    EXPECT_EQ(log_.Lines().front(), u"2");
    EXPECT_EQ(log_.Lines().back(), u"2001");
    EXPECT_EQ(log_.Selected(), 1999);
    EXPECT_EQ(dropped, 1);
    std::istringstream file(ReadFile(DefaultFolder() + "/ZeriDiradu180305.txt"));
    int count = 0;
    for (std::string line; std::getline(file, line);) EXPECT_EQ(line, std::to_string(++count) + "\r");
    EXPECT_EQ(count, 2001);
}

TEST_F(ActivityLogTest, LinesEitherSideOfMidnightGoToTwoFiles) {
    clock_.Set(2018, 3, 5, 23, 59, 59);
    log_.log1(u"antes");
    clock_.Set(2018, 3, 6, 0, 0, 0);
    log_.log1(u"despues");
    EXPECT_EQ(ReadFile(DefaultFolder() + "/ZeriDiradu180305.txt"), "antes\r\n");
    EXPECT_EQ(ReadFile(DefaultFolder() + "/ZeriDiradu180306.txt"), "despues\r\n");
}

TEST_F(ActivityLogTest, TheConfiguredFolderIsReadAtEveryLine) {
    MapDrive('d', Root() + "/d");
    log_.log1(u"uno");
    support::EscribeRegStr(u"tulvo", u"DirBitacora", u"D:\\logs");
    log_.log1(u"dos");
    EXPECT_EQ(ReadFile(DefaultFolder() + "/ZeriDiradu180305.txt"), "uno\r\n");
    EXPECT_EQ(ReadFile(Root() + "/d/logs/ZeriDiradu180305.txt"), "dos\r\n");

    // Another program writing the store in place, not by rename.
    std::string store = ReadFile(StorePath());
    std::string::size_type at = store.find("D:\\\\logs");
    ASSERT_NE(at, std::string::npos);
    store.replace(at, 8, "D:\\\\otros");
    WriteFile(StorePath(), store);
    log_.log1(u"tres");
    EXPECT_EQ(ReadFile(Root() + "/d/otros/ZeriDiradu180305.txt"), "tres\r\n");
}

TEST_F(ActivityLogTest, ALogThatCannotBeMadeOrWrittenRaisesAfterTheLineIsShown) {
    WriteFile(DriveC() + "/ocupado", "x");
    for (const std::u16string folder : {u"Q:\\logs", u"C:\\ocupado\\logs"}) {
        support::EscribeRegStr(u"tulvo", u"DirBitacora", folder);
        EXPECT_THROW(log_.log1(u"perdida"), platform::Error);
        EXPECT_EQ(log_.Lines().back(), u"perdida");
    }
    EXPECT_FALSE(Exists(DriveC() + "/ocupado/logs"));

    // A day's file that cannot be written.
    support::EscribeRegStr(u"tulvo", u"DirBitacora", u"C:\\fijo");
    WriteFile(DriveC() + "/fijo/ZeriDiradu180305.txt", "antes\r\n");
    fs::permissions(DriveC() + "/fijo/ZeriDiradu180305.txt", fs::perms::owner_read);
    EXPECT_THROW(log_.log1(u"tampoco"), platform::Error);
    EXPECT_EQ(log_.Lines().back(), u"tampoco");
    EXPECT_EQ(ReadFile(DriveC() + "/fijo/ZeriDiradu180305.txt"), "antes\r\n");
    EXPECT_FALSE(Exists(DriveC() + "/fatalerr.txt"));
}

TEST_F(ActivityLogTest, ALogFolderSettingOfAnotherTypeRaises) {
    WriteFile(StorePath(),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor\\tulvo]\r\n"
              "\"DirBitacora\"=dword:00000001\r\n");
    try {
        log_.log1(u"sin carpeta");
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'DirBitacora'");
    }
    EXPECT_EQ(log_.Lines().back(), u"sin carpeta");
    EXPECT_FALSE(Exists(DefaultFolder()));
}
