#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/activity_log.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "support/registry_store.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kTulvo[] = u"Software\\Velmor\\tulvo";

class ActivityLogTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        FixClock(2018, 3, 5, 10, 0, 0);
    }
    static fs::path DefaultFolder() { return Host(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora"); }

    app::ActivityLog log_;
};

TEST_F(ActivityLogTest, TheFirstLineWritesTheDefaultFolderAndMakesIt) {
    std::vector<std::u16string> observed;
    log_.SetObserver([&](const std::u16string& line, bool) { observed.push_back(line); });
    log_.log1(u"primera");
    EXPECT_EQ(log_.Lines(), std::deque<std::u16string>{u"primera"});
    EXPECT_EQ(log_.Selected(), 0);
    EXPECT_EQ(observed, std::vector<std::u16string>{u"primera"});
    EXPECT_EQ(ReadFile(DefaultFolder() / "ZeriDiradu180305.txt"), "primera\r\n");
    for (std::uint32_t view : {platform::kKeyWow64_32Key, platform::kKeyWow64_64Key}) {
        auto key = platform::OpenLocalMachineKey(kTulvo, platform::kKeyRead | view, false);
        ASSERT_TRUE(key) << view;
        EXPECT_EQ(key->QueryValue(u"DirBitacora"), platform::RegString(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\"))
            << view;
    }
}

TEST_F(ActivityLogTest, WithoutFileLoggingALineIsShownAndNothingIsWritten) {
    std::vector<std::u16string> observed;
    log_.SetObserver([&](const std::u16string& line, bool) { observed.push_back(line); });
    log_.SetFileLogging(false);
    log_.log1(u"solo vista");
    EXPECT_EQ(log_.Lines(), std::deque<std::u16string>{u"solo vista"});
    EXPECT_EQ(observed, std::vector<std::u16string>{u"solo vista"});
    EXPECT_FALSE(Exists(DefaultFolder()));
    EXPECT_FALSE(platform::OpenLocalMachineKey(kTulvo, platform::kKeyRead | platform::kKeyWow64_64Key, false));

    log_.SetFileLogging(true);
    log_.log1(u"escrita");
    EXPECT_EQ(ReadFile(DefaultFolder() / "ZeriDiradu180305.txt"), "escrita\r\n");
}

// A name may hold what would break its line: each event stays one line, in
// the list, to the observer and in the file, and shows what the name holds.
TEST_F(ActivityLogTest, ACharacterThatWouldBreakOrHideInALineIsWrittenOut) {
    std::vector<std::u16string> observed;
    log_.SetObserver([&](const std::u16string& line, bool) { observed.push_back(line); });
    log_.log1(u"No tiene TFD C:\\f\\a\nb\uF00D\tc\u0085d\u2028e\u007F\u0001.xml");  // U+F00D: a name's CR
    const std::u16string shown = u"No tiene TFD C:\\f\\a<U+000A>b<U+000D>\tc<U+0085>d<U+2028>e<U+007F><U+0001>.xml";
    EXPECT_EQ(log_.Lines(), std::deque<std::u16string>{shown});
    EXPECT_EQ(observed, std::vector<std::u16string>{shown});
    EXPECT_EQ(ReadFile(DefaultFolder() / "ZeriDiradu180305.txt"), Utf8(shown) + "\r\n");
    // The rest passes as it is.
    log_.log1(u"a\u00F1o \u00A0\u65E5 <U+000A>");
    EXPECT_EQ(log_.Lines().back(), u"a\u00F1o \u00A0\u65E5 <U+000A>");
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
    std::istringstream file(ReadFile(DefaultFolder() / "ZeriDiradu180305.txt"));
    int count = 0;
    for (std::string line; std::getline(file, line);) EXPECT_EQ(line, std::to_string(++count) + "\r");
    EXPECT_EQ(count, 2001);
}

TEST_F(ActivityLogTest, LinesEitherSideOfMidnightGoToTwoFiles) {
    clock_.Set(2018, 3, 5, 23, 59, 59);
    log_.log1(u"antes");
    clock_.Set(2018, 3, 6, 0, 0, 0);
    log_.log1(u"despues");
    EXPECT_EQ(ReadFile(DefaultFolder() / "ZeriDiradu180305.txt"), "antes\r\n");
    EXPECT_EQ(ReadFile(DefaultFolder() / "ZeriDiradu180306.txt"), "despues\r\n");
}

TEST_F(ActivityLogTest, TheConfiguredFolderIsReadAtEveryLine) {
    log_.log1(u"uno");
    support::EscribeRegStr(u"tulvo", u"DirBitacora", C(u"logs"));
    log_.log1(u"dos");
    EXPECT_EQ(ReadFile(DefaultFolder() / "ZeriDiradu180305.txt"), "uno\r\n");
    EXPECT_EQ(ReadFile(Host(C(u"logs\\ZeriDiradu180305.txt"))), "dos\r\n");
}

TEST_F(ActivityLogTest, ALogThatCannotBeMadeOrWrittenRaisesAfterTheLineIsShown) {
    WriteFile(Host(C(u"ocupado")), "x");
    for (const std::u16string& folder : {std::u16string(u"Q:\\logs"), C(u"ocupado\\logs")}) {
        support::EscribeRegStr(u"tulvo", u"DirBitacora", folder);
        EXPECT_THROW(log_.log1(u"perdida"), platform::Error) << Utf8(folder);
        EXPECT_EQ(log_.Lines().back(), u"perdida");
    }
    EXPECT_FALSE(Exists(Host(C(u"ocupado\\logs"))));

    // A day's file that cannot be written.
    support::EscribeRegStr(u"tulvo", u"DirBitacora", C(u"fijo"));
    const fs::path day = Host(C(u"fijo\\ZeriDiradu180305.txt"));
    WriteFile(day, "antes\r\n");
    ASSERT_TRUE(SetDosAttributes(day, true, false, false));
    EXPECT_THROW(log_.log1(u"tampoco"), platform::Error);
    EXPECT_EQ(log_.Lines().back(), u"tampoco");
    EXPECT_EQ(ReadFile(day), "antes\r\n");
    EXPECT_FALSE(Exists(Host(u"C:\\fatalerr.txt")));
}

TEST_F(ActivityLogTest, ALogFolderSettingOfAnotherTypeRaises) {
    auto key = platform::OpenLocalMachineKey(kTulvo, platform::kKeyWrite | platform::kKeyWow64_64Key, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->SetValue(u"DirBitacora", {platform::kRegDword, {1, 0, 0, 0}}));
    try {
        log_.log1(u"sin carpeta");
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'DirBitacora'");
    }
    EXPECT_EQ(log_.Lines().back(), u"sin carpeta");
    EXPECT_FALSE(Exists(DefaultFolder()));
}

}  // namespace
