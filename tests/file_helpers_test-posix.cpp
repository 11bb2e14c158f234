#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_helpers.h"
#include "tests/file_helpers_test.h"

namespace fs = std::filesystem;

using FileHelpersPosixTest = FileHelpersTest;

TEST_F(FileHelpersPosixTest, PonFechaArchRefusesAFileWithoutWriteBits) {
    const fs::path file = DriveC() / "fijo.xml";
    WriteFile(file, "x");
    const HostTime before = Utc(2018, 6, 15, 16, 0, 0);
    SetWriteTime(file, before);
    fs::permissions(file, fs::perms::owner_read);

    EXPECT_FALSE(support::PonFechaArch(C(u"fijo.xml"), Fecha(2018, 6, 15, 0, 0, 0)));
    EXPECT_EQ(WriteTimeOf(file), before);
}
