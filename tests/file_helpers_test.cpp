#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <limits>
#include <string>

#include "platform/error.h"
#include "platform/file_ops.h"
#include "support/file_helpers.h"
#include "tests/file_helpers_test.h"

namespace fs = std::filesystem;
using support::FechaHora;
using support::LeeFechaArch;
using support::MueveArchivo;
using support::PonFechaArch;

namespace {

// For messages.
std::string Text(HostTime time) { return std::to_string(time.time_since_epoch().count()) + " x 100 ns"; }

}  // namespace

TEST_F(FileHelpersTest, ATimeReadAndPutBackLosesTheOddSecondAndTheFraction) {
    WriteFile(File(), "x");
    SetWriteTime(File(), Utc(2018, 6, 15, 16, 15, 37, 2500000));

    FechaHora read = LeeFechaArch(C(u"f.xml"));
    EXPECT_DOUBLE_EQ(read, Fecha(2018, 6, 15, 10, 15, 36));
    EXPECT_TRUE(PonFechaArch(C(u"f.xml"), read));
    EXPECT_EQ(WriteTimeOf(File()), Utc(2018, 6, 15, 16, 15, 36));
    EXPECT_EQ(AccessTimeOf(File()), access_);
}

// The clock changing over between a time's read and its putting back (the
// end of summer time, say) moves no file while an offset is held.
TEST_F(FileHelpersTest, AHeldOffsetPutsATimeBackByTheOffsetItWasReadWith) {
    WriteFile(File(), "x");
    SetWriteTime(File(), Utc(2018, 10, 28, 6, 30, 0));
    FechaHora read;
    {
        const support::HeldOffset held;
        read = LeeFechaArch(C(u"f.xml"));
        FixClock(2018, 10, 28, 1, 0, 0, std::chrono::hours(-5));
        EXPECT_TRUE(PonFechaArch(C(u"f.xml"), read));
        EXPECT_EQ(WriteTimeOf(File()), Utc(2018, 10, 28, 6, 30, 0));
    }
    // Once let go, the clock's offset in force counts again.
    EXPECT_DOUBLE_EQ(LeeFechaArch(C(u"f.xml")), read + 1.0 / 24);
}

TEST_F(FileHelpersTest, LeeFechaArchTakesTheYearsInLocalTime) {
    struct Case {
        HostTime written;
        FechaHora local;
    } cases[] = {
        {Utc(1980, 1, 1, 6, 0, 1), Fecha(1980, 1, 1, 0, 0, 0)},
        {Utc(2108, 1, 1, 5, 59, 59, 9999999), Fecha(2107, 12, 31, 23, 59, 58)},
        {Utc(2018, 3, 6, 3, 0, 0), Fecha(2018, 3, 5, 21, 0, 0)},
    };
    WriteFile(File(), "x");
    for (const Case& c : cases) {
        SetWriteTime(File(), c.written);
        EXPECT_DOUBLE_EQ(LeeFechaArch(C(u"f.xml")), c.local) << Text(c.written);
    }
}

TEST_F(FileHelpersTest, LeeFechaArchRaisesTheSameErrorForAnOldFileAsForAMissingOne) {
    WriteFile(DriveC() / "1979.xml", "x");
    SetWriteTime(DriveC() / "1979.xml", Utc(1980, 1, 1, 5, 59, 59));  // 1979 in local time
    WriteFile(DriveC() / "2108.xml", "x");
    SetWriteTime(DriveC() / "2108.xml", Utc(2108, 1, 1, 6, 0, 0));
    fs::create_directory(DriveC() / "sub");
    for (const std::u16string& path : {C(u"1979.xml"), C(u"2108.xml"), C(u"missing.xml"), C(u"sub")}) {
        try {
            LeeFechaArch(path);
            ADD_FAILURE() << "no error for " << Utf8(path);
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
}

TEST_F(FileHelpersTest, PonFechaArchPutsTheLocalTimeBackInUtc) {
    struct Case {
        FechaHora local;
        HostTime written;
    } cases[] = {
        {Fecha(1980, 1, 1, 0, 0, 0), Utc(1980, 1, 1, 6, 0, 0)},
        {Fecha(2107, 12, 31, 23, 59, 59), Utc(2108, 1, 1, 5, 59, 58)},
        {Fecha(2018, 6, 15, 10, 15, 37), Utc(2018, 6, 15, 16, 15, 36)},
        // A hair below the second still is that second.
        {Fecha(2018, 6, 15, 10, 15, 38) - 1e-9, Utc(2018, 6, 15, 16, 15, 38)},
    };
    WriteFile(File(), "x");
    for (const Case& c : cases) {
        EXPECT_TRUE(PonFechaArch(C(u"f.xml"), c.local)) << Text(c.written);
        EXPECT_EQ(WriteTimeOf(File()), c.written) << Text(c.written);
        EXPECT_EQ(support::FileTimeFor(c.local), platform::LastWriteTime(C(u"f.xml"))) << Text(c.written);
    }
}

TEST_F(FileHelpersTest, PonFechaArchGivesFalseAndTheFileKeepsItsTime) {
    const HostTime before = Utc(2018, 6, 15, 16, 15, 37, 2500000);
    WriteFile(File(), "x");
    SetWriteTime(File(), before);
    for (FechaHora value : {Fecha(1979, 12, 31, 23, 59, 59), Fecha(2108, 1, 1, 0, 0, 0),
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -1e300}) {
        EXPECT_FALSE(PonFechaArch(C(u"f.xml"), value)) << value;
        EXPECT_FALSE(support::FileTimeFor(value)) << value;
        EXPECT_EQ(WriteTimeOf(File()), before);
    }

    const fs::path readOnly = DriveC() / "fijo.xml";
    WriteFile(readOnly, "x");
    SetWriteTime(readOnly, before);
    if (SetDosAttributes(readOnly, true, false, false)) {
        EXPECT_FALSE(PonFechaArch(C(u"fijo.xml"), Fecha(2018, 6, 15, 10, 15, 36)));
        EXPECT_EQ(WriteTimeOf(readOnly), before);
    }

    EXPECT_FALSE(PonFechaArch(C(u"missing.xml"), Fecha(2018, 6, 15, 10, 15, 36)));
    EXPECT_FALSE(Exists(DriveC() / "missing.xml"));
}

TEST_F(FileHelpersTest, MueveArchivoOntoAnExistingTargetKeepsBoth) {
    WriteFile(DriveC() / "a.pdf", "origen");
    WriteFile(DriveC() / "201806" / "a.pdf", "destino");
    EXPECT_FALSE(MueveArchivo(C(u"a.pdf"), C(u"201806\\a.pdf")));
    EXPECT_EQ(ReadFile(DriveC() / "a.pdf"), "origen");
    EXPECT_EQ(ReadFile(DriveC() / "201806" / "a.pdf"), "destino");
}

TEST_F(FileHelpersTest, MueveArchivoMakesTheMissingFolders) {
    WriteFile(DriveC() / "a.pdf", "origen");
    EXPECT_TRUE(MueveArchivo(C(u"a.pdf"), C(u"pdf\\201806\\a.pdf")));
    EXPECT_EQ(ReadFile(DriveC() / "pdf" / "201806" / "a.pdf"), "origen");
    EXPECT_FALSE(Exists(DriveC() / "a.pdf"));
}

TEST_F(FileHelpersTest, MueveArchivoToANetworkPathMakesNothing) {
    WriteFile(DriveC() / "a.pdf", "origen");
    // In the test's folder, so that a folder made from a misread path would show here.
    fs::current_path(DriveC());
    EXPECT_FALSE(MueveArchivo(C(u"a.pdf"), u"\\\\server\\share\\x\\a.pdf"));
    EXPECT_EQ(ReadFile(DriveC() / "a.pdf"), "origen");
    EXPECT_EQ(std::distance(fs::directory_iterator(DriveC()), fs::directory_iterator()), 1);
}
