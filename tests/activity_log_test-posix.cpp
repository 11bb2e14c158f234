#include <gtest/gtest.h>

#include <string>

#include "app/activity_log.h"
#include "support/registry_store.h"
#include "tests/prefix_test-posix.h"

namespace {

using ActivityLogStoreTest = PrefixTest;

// Every line reads the setting; a store another program rewrote in place,
// not by rename, is read anew too.
TEST_F(ActivityLogStoreTest, AStoreRewrittenInPlaceIsReadAgain) {
    FixClock(2018, 3, 5, 10, 0, 0);
    app::ActivityLog log;
    support::EscribeRegStr(u"tulvo", u"DirBitacora", u"C:\\logs");
    log.log1(u"uno");
    std::string store = ReadFile(StorePath());
    std::string::size_type at = store.find("C:\\\\logs");
    ASSERT_NE(at, std::string::npos);
    store.replace(at, 8, "C:\\\\otros");
    WriteFile(StorePath(), store);
    log.log1(u"dos");
    EXPECT_EQ(ReadFile(DriveC() / "logs" / "ZeriDiradu180305.txt"), "uno\r\n");
    EXPECT_EQ(ReadFile(DriveC() / "otros" / "ZeriDiradu180305.txt"), "dos\r\n");
}

}  // namespace
