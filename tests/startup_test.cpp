#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/activity_log.h"
#include "app/startup.h"
#include "platform/registry.h"
#include "platform/startup.h"
#include "support/registry_store.h"
#include "tests/scratch.h"

namespace {

constexpr char16_t kTulvo[] = u"Software\\Velmor\\tulvo";
const std::string kLine = "Correccion tfd   : xsi:schemaLocation 180305 \r\n";

class StartUpTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        FixClock(2026, 12, 16, 9, 30, 0);
    }

    // As a batch program starts: the layer takes its options, then Arranque.
    // Where the layer has a prefix (POSIX), it is this test's, the one the
    // fixture made; elsewhere the option is none of the layer's and stays.
    void Start() {
        std::vector<std::u16string> args{u"--prefijo", (Root() / "prefix").u16string()};
        ASSERT_TRUE(platform::TakeLayerOptions(args));
        app::Arranque();
    }

    static std::optional<platform::RegValue> Stored(std::uint32_t view, std::u16string_view name) {
        auto key = platform::OpenLocalMachineKey(kTulvo, platform::kKeyRead | view, false);
        if (!key) return std::nullopt;
        return key->QueryValue(name);
    }
};

TEST_F(StartUpTest, AFirstStartStoresTheModeInBothViewsAndLogsToTheDefaultFolder) {
    Start();
    app::ActivityLog log;
    log.log1(app::kLineaInicio);

    EXPECT_EQ(support::ModoRegLee, 2);
    EXPECT_EQ(support::ModoRegEscribe, 2);
    for (std::uint32_t view : {platform::kKeyWow64_32Key, platform::kKeyWow64_64Key}) {
        EXPECT_EQ(Stored(view, u"ModoReg"), platform::RegString(u"2")) << view;
        EXPECT_EQ(Stored(view, u"DirBitacora"), platform::RegString(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\"))
            << view;
    }
    EXPECT_EQ(ReadFile(Host(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\ZeriDiradu261216.txt")), kLine);
}

TEST_F(StartUpTest, AModeAndLogFolderStoredEarlierAreHonoured) {
    auto key = platform::OpenLocalMachineKey(kTulvo, platform::kKeyWrite | platform::kKeyWow64_32Key, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->SetValue(u"ModoReg", platform::RegString(u"1")));
    ASSERT_TRUE(key->SetValue(u"DirBitacora", platform::RegString(C(u"bitacora"))));
    Start();
    app::ActivityLog log;
    log.log1(app::kLineaInicio);
    EXPECT_EQ(support::ModoRegLee, 1);
    EXPECT_EQ(support::ModoRegEscribe, 1);
    EXPECT_EQ(ReadFile(Host(C(u"bitacora\\ZeriDiradu261216.txt"))), kLine);
    EXPECT_FALSE(Stored(platform::kKeyWow64_64Key, u"ModoReg"));
}

}  // namespace
