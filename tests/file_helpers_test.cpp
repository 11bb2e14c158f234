#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/error.h"
#include "platform/unicode.h"
#include "support/file_helpers.h"
#include "tests/temp_prefix.h"

namespace fs = std::filesystem;
using support::FechaHora;
using support::LeeFechaArch;
using support::MueveArchivo;
using support::PonFechaArch;

namespace {

// A UTC time as the file system keeps it.
timespec Utc(int year, int month, int day, int hour, int minute, int second, long nanoseconds = 0) {
    using namespace std::chrono;
    sys_seconds time =
        sys_days{std::chrono::year{year} / month / day} + hours(hour) + minutes(minute) + seconds(second);
    return timespec{static_cast<time_t>(time.time_since_epoch().count()), nanoseconds};
}

// A local date and time as a date-time value.
FechaHora Fecha(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    days since = sys_days{std::chrono::year{year} / month / day} - sys_days{std::chrono::year{1899} / 12 / 30};
    return static_cast<double>(since.count()) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

}  // namespace

// Outside any namespace, so that the test macros find them beside timespec.
static bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

static std::ostream& operator<<(std::ostream& out, const timespec& time) {
    return out << time.tv_sec << "." << time.tv_nsec;
}

class FileHelpersTest : public PrefixTest {
protected:
    void SetUp() override {
        PrefixTest::SetUp();
        // Mexico City: local time is six hours behind UTC, whatever the file's date.
        clock_.Set(2018, 3, 5, 12, 0, 0, std::chrono::hours(-6));
        platform::SetClock(&clock_);
    }

    std::string File() const { return DriveC() + "/f.xml"; }

    void SetWriteTime(const std::string& path, timespec write) {
        const timespec times[2] = {access_, write};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    static timespec WriteTimeOf(const std::string& path) {
        struct stat st{};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mtim;
    }

    static timespec AccessTimeOf(const std::string& path) {
        struct stat st{};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_atim;
    }

    const timespec access_ = Utc(2018, 3, 1, 8, 0, 0, 5);
};

TEST_F(FileHelpersTest, ATimeReadAndPutBackLosesTheOddSecondAndTheFraction) {
    WriteFile(File(), "x");
    SetWriteTime(File(), Utc(2018, 6, 15, 16, 15, 37, 250000000));

    FechaHora read = LeeFechaArch(u"C:\\f.xml");
    EXPECT_DOUBLE_EQ(read, Fecha(2018, 6, 15, 10, 15, 36));
    EXPECT_TRUE(PonFechaArch(u"C:\\f.xml", read));
    EXPECT_EQ(WriteTimeOf(File()), Utc(2018, 6, 15, 16, 15, 36));
    EXPECT_EQ(AccessTimeOf(File()), access_);
}

TEST_F(FileHelpersTest, LeeFechaArchTakesTheYearsInLocalTime) {
    struct Case {
        timespec written;
        FechaHora local;
    } cases[] = {
        {Utc(1980, 1, 1, 6, 0, 1), Fecha(1980, 1, 1, 0, 0, 0)},
        {Utc(2108, 1, 1, 5, 59, 59, 999999999), Fecha(2107, 12, 31, 23, 59, 58)},
        {Utc(2018, 3, 6, 3, 0, 0), Fecha(2018, 3, 5, 21, 0, 0)},
    };
    WriteFile(File(), "x");
    for (const Case& c : cases) {
        SetWriteTime(File(), c.written);
        EXPECT_DOUBLE_EQ(LeeFechaArch(u"C:\\f.xml"), c.local) << c.written;
    }
}

TEST_F(FileHelpersTest, LeeFechaArchRaisesTheSameErrorForAnOldFileAsForAMissingOne) {
    WriteFile(DriveC() + "/1979.xml", "x");
    SetWriteTime(DriveC() + "/1979.xml", Utc(1980, 1, 1, 5, 59, 59));  // 1979 in local time
    WriteFile(DriveC() + "/2108.xml", "x");
    SetWriteTime(DriveC() + "/2108.xml", Utc(2108, 1, 1, 6, 0, 0));
    fs::create_directory(DriveC() + "/sub");
    for (const char16_t* path : {u"C:\\1979.xml", u"C:\\2108.xml", u"C:\\missing.xml", u"C:\\sub"}) {
        try {
            LeeFechaArch(path);
            ADD_FAILURE() << "no error for " << platform::ToUtf8Lossy(path);
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
}

TEST_F(FileHelpersTest, PonFechaArchPutsTheLocalTimeBackInUtc) {
    struct Case {
        FechaHora local;
        timespec written;
    } cases[] = {
        {Fecha(1980, 1, 1, 0, 0, 0), Utc(1980, 1, 1, 6, 0, 0)},
        {Fecha(2107, 12, 31, 23, 59, 59), Utc(2108, 1, 1, 5, 59, 58)},
        {Fecha(2018, 6, 15, 10, 15, 37), Utc(2018, 6, 15, 16, 15, 36)},
        // A hair below the second still is that second.
        {Fecha(2018, 6, 15, 10, 15, 38) - 1e-9, Utc(2018, 6, 15, 16, 15, 38)},
    };
    WriteFile(File(), "x");
    for (const Case& c : cases) {
        EXPECT_TRUE(PonFechaArch(u"C:\\f.xml", c.local)) << c.written;
        EXPECT_EQ(WriteTimeOf(File()), c.written);
    }
}

TEST_F(FileHelpersTest, PonFechaArchGivesFalseAndTheFileKeepsItsTime) {
    const timespec before = Utc(2018, 6, 15, 16, 15, 37, 250000000);
    WriteFile(File(), "x");
    SetWriteTime(File(), before);
    for (FechaHora value : {Fecha(1979, 12, 31, 23, 59, 59), Fecha(2108, 1, 1, 0, 0, 0),
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -1e300}) {
        EXPECT_FALSE(PonFechaArch(u"C:\\f.xml", value)) << value;
        EXPECT_EQ(WriteTimeOf(File()), before);
    }

    const std::string readOnly = DriveC() + "/fijo.xml";
    WriteFile(readOnly, "x");
    SetWriteTime(readOnly, before);
    fs::permissions(readOnly, fs::perms::owner_read);
    EXPECT_FALSE(PonFechaArch(u"C:\\fijo.xml", Fecha(2018, 6, 15, 10, 15, 36)));
    EXPECT_EQ(WriteTimeOf(readOnly), before);

    EXPECT_FALSE(PonFechaArch(u"C:\\missing.xml", Fecha(2018, 6, 15, 10, 15, 36)));
    EXPECT_FALSE(Exists(DriveC() + "/missing.xml"));
}

TEST_F(FileHelpersTest, MueveArchivoOntoAnExistingTargetKeepsBoth) {
    WriteFile(DriveC() + "/a.pdf", "origen");
    WriteFile(DriveC() + "/201806/a.pdf", "destino");
    EXPECT_FALSE(MueveArchivo(u"C:\\a.pdf", u"C:\\201806\\a.pdf"));
    EXPECT_EQ(ReadFile(DriveC() + "/a.pdf"), "origen");
    EXPECT_EQ(ReadFile(DriveC() + "/201806/a.pdf"), "destino");
}

TEST_F(FileHelpersTest, MueveArchivoMakesTheMissingFolders) {
    WriteFile(DriveC() + "/a.pdf", "origen");
    EXPECT_TRUE(MueveArchivo(u"C:\\a.pdf", u"C:\\pdf\\201806\\a.pdf"));
    EXPECT_EQ(ReadFile(DriveC() + "/pdf/201806/a.pdf"), "origen");
    EXPECT_FALSE(Exists(DriveC() + "/a.pdf"));
}

TEST_F(FileHelpersTest, MueveArchivoToANetworkPathMakesNothing) {
    WriteFile(DriveC() + "/a.pdf", "origen");
    // On drive C, so that a folder made from a misread path would show here.
    fs::current_path(DriveC());
    EXPECT_FALSE(MueveArchivo(u"C:\\a.pdf", u"\\\\server\\share\\x\\a.pdf"));
    EXPECT_EQ(ReadFile(DriveC() + "/a.pdf"), "origen");
    EXPECT_EQ(std::distance(fs::directory_iterator(DriveC()), fs::directory_iterator()), 1);
}
