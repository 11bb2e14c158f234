#pragma once

// The fixture of the file date-time tests of every backend.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/file_helpers.h"
#include "tests/scratch.h"

// A local date and time as a date-time value.
inline support::FechaHora Fecha(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    days since = sys_days{std::chrono::year{year} / month / day} - sys_days{std::chrono::year{1899} / 12 / 30};
    return static_cast<double>(since.count()) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

class FileHelpersTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        // Mexico City: local time is six hours behind UTC, whatever the file's date.
        FixClock(2018, 3, 5, 12, 0, 0, std::chrono::hours(-6));
    }

    std::filesystem::path File() const { return DriveC() / "f.xml"; }

    void SetWriteTime(const std::filesystem::path& path, HostTime write) {
        ASSERT_TRUE(SetTimes(path, access_, write)) << path;
    }

    const HostTime access_ = Utc(2018, 3, 1, 8, 0, 0, 5);
};
