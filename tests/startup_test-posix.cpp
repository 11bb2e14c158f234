#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/activity_log.h"
#include "app/startup.h"
#include "platform/prefix-posix.h"
#include "platform/startup.h"
#include "support/registry_store.h"
#include "tests/prefix_test-posix.h"

namespace fs = std::filesystem;

namespace {

const std::string kLine = "Correccion tfd   : xsi:schemaLocation 180305 \r\n";

// A start in a prefix that does not exist yet, or holds only what a test put there.
class StartUpPrefixTest : public PrefixTest {
protected:
    fs::path Fresh() const { return Root() / "nuevo" / "prefijo"; }
    void SetUp() override {
        PrefixTest::SetUp();
        FixClock(2026, 12, 16, 9, 30, 0);
    }
    void StartInFresh() {
        std::vector<std::u16string> args{u"--prefijo=" + Fresh().u16string()};
        ASSERT_TRUE(platform::TakeLayerOptions(args));
        app::Arranque();
    }
    fs::path DefaultLog() const {
        return Fresh() / "drive_c" / "inetpub" / "wwwroot" / "rudodoro" / "bitacora" / "ZeriDiradu261216.txt";
    }
};

TEST_F(StartUpPrefixTest, AFirstStartMakesThePrefixAndItsStore) {
    StartInFresh();
    app::ActivityLog log;
    log.log1(app::kLineaInicio);

    EXPECT_EQ(fs::read_symlink(Fresh() / "dosdevices" / "c:"), "../drive_c");
    EXPECT_EQ(fs::read_symlink(Fresh() / "dosdevices" / "z:"), "/");
    const std::string store = ReadFile(Fresh() / "system.reg");
    EXPECT_EQ(store.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    for (const char* section : {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor\\tulvo]\r\n",
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmor\\tulvo]\r\n"}) {
        std::string::size_type at = store.find(section);
        ASSERT_NE(at, std::string::npos) << section;
        std::string body = store.substr(at, store.find("\r\n\r\n", at) - at);
        EXPECT_NE(body.find("\"ModoReg\"=\"2\"\r\n"), std::string::npos) << section;
    }
    EXPECT_NE(store.find("\"DirBitacora\"=\"C:\\\\inetpub\\\\wwwroot\\\\rudodoro\\\\bitacora\\\\\""),
              std::string::npos);
    EXPECT_EQ(ReadFile(DefaultLog()), kLine);
}

TEST_F(StartUpPrefixTest, ExistingDriveLinksAreNeverReplaced) {
    fs::create_directories(Fresh() / "dosdevices");
    fs::create_directory_symlink(Root(), Fresh() / "dosdevices" / "c:");
    StartInFresh();
    EXPECT_EQ(fs::read_symlink(Fresh() / "dosdevices" / "c:"), Root());
    EXPECT_TRUE(fs::is_directory(Fresh() / "drive_c"));
}

TEST_F(StartUpPrefixTest, AStoreWrittenByHandIsHonoured) {
    fs::create_directories(Fresh() / "dosdevices");
    fs::create_directories(Root() / "d");
    fs::create_directory_symlink(Root() / "d", Fresh() / "dosdevices" / "d:");
    WriteFile(Fresh() / "system.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmor\\tulvo]\r\n"
              "\"ModoReg\"=\"1\"\r\n"
              "\"DirBitacora\"=\"D:\\\\bitacora\"\r\n");
    StartInFresh();
    app::ActivityLog log;
    log.log1(app::kLineaInicio);
    EXPECT_EQ(support::ModoRegLee, 1);
    EXPECT_EQ(ReadFile(Root() / "d" / "bitacora" / "ZeriDiradu261216.txt"), kLine);
}

TEST_F(StartUpPrefixTest, AStoreNobodyMayWriteChangesNothingAndTheDefaultServes) {
    fs::create_directories(Fresh());
    const std::string original = "Windows Registry Editor Version 5.00\r\n\r\n";
    WriteFile(Fresh() / "system.reg", original);
    fs::permissions(Fresh() / "system.reg", fs::perms::owner_read | fs::perms::group_read);
    StartInFresh();
    app::ActivityLog log;
    log.log1(app::kLineaInicio);
    EXPECT_EQ(support::ModoRegLee, 1);
    EXPECT_EQ(support::ModoRegEscribe, 1);
    EXPECT_EQ(ReadFile(Fresh() / "system.reg"), original);
    EXPECT_EQ(ReadFile(DefaultLog()), kLine);
}

TEST(DefaultPrefix, LivesInTheHomeFolderOfThePasswordDatabase) {
    // The program reads no environment: a changed HOME must not move the prefix.
    const char* saved = std::getenv("HOME");
    std::string savedHome = saved ? saved : "";
    ::setenv("HOME", "/elsewhere", 1);
    const std::string prefix = platform::DefaultPrefixPath();
    if (saved) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");

    const std::string home = ::getpwuid(::getuid())->pw_dir;
    EXPECT_EQ(prefix, (home == "/" ? "" : home) + "/.local/share/DodeZededo2018");
}

}  // namespace
