#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ratio>
#include <string>
#include <string_view>

#include "platform/clock.h"

// A clock that stands still at a chosen local time; nothing takes any time by
// it.
class FixedClock final : public platform::Clock {
public:
    // Local date and time with the offset from UTC in force.
    void Set(int year, int month, int day, int hour, int minute, int second,
             std::chrono::seconds offset = std::chrono::seconds(0));
    std::chrono::system_clock::time_point Now() const override { return now_; }
    std::chrono::seconds UtcOffset() const override { return offset_; }
    std::chrono::steady_clock::time_point Steady() const override { return {}; }

private:
    std::chrono::system_clock::time_point now_{};
    std::chrono::seconds offset_{0};
};

// The real time of day, by which every span timed lasts one step: with a
// step of 100 ms, reads at their turns look slow from the first; with none,
// quick.
class PacedClock final : public platform::Clock {
public:
    explicit PacedClock(std::chrono::milliseconds step) : step_(step) {}
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
    std::chrono::seconds UtcOffset() const override { return platform::SystemClock().UtcOffset(); }
    std::chrono::steady_clock::time_point Steady() const override {
        return std::chrono::steady_clock::time_point(step_ * ++calls_);
    }

private:
    std::chrono::milliseconds step_;
    mutable std::atomic<long long> calls_{0};
};

// A file's time as the file system keeps it, to the 100 ns Windows keeps; it
// reaches past 2262, where a platform::FileTime ends.
using HostTime = std::chrono::sys_time<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>;

// A UTC date and time, with ticks of 100 ns.
HostTime Utc(int year, int month, int day, int hour, int minute, int second, std::int64_t ticks = 0);

// Where DZ_EVERY_TEST_RUNS is set (CI's root lanes), a test that lacks what it
// needs fails instead of skipping, so a data-safety test never passes unseen.
bool EveryTestMustRun();
#define SKIP_WHERE_IT_CANNOT_RUN(why)                \
    do {                                             \
        if (EveryTestMustRun()) GTEST_FAIL() << why; \
        GTEST_SKIP() << why;                         \
    } while (0)

// Every test gets folders of its own, the system clock, the registry modes of
// a new process and a registry without the program's key, and its current
// folder back afterwards. On POSIX it runs in a prefix of its own; on Windows
// the registry, "C:\fatalerr.txt" and the default log folder are the
// machine's, cleared before and after each test, so the Windows tests run one
// at a time (in a Wine prefix of their own).
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Scratch space of this test on this machine.
    const std::filesystem::path& Root() const { return root_; }

    // The Windows path of rest in the folder this test's files go to, "C:\"
    // + rest on POSIX; C() is that folder ("C:\" there, a scratch folder's
    // path without a final backslash on Windows).
    std::u16string C(std::u16string_view rest = u"") const;

    // Where a Windows path lives on this machine.
    static std::filesystem::path Host(std::u16string_view windowsPath);
    std::filesystem::path DriveC() const { return Host(C()); }

    // A folder of this test's on a drive of another volume than C(), and one
    // on a drive with about 256 KiB of room, as Windows paths without a final
    // backslash; nothing where none can be had (the test then skips).
    std::optional<std::u16string> OtherVolume();
    std::optional<std::u16string> SmallDisk();

    // The DOS attributes read-only, hidden and system of a file or folder:
    // the real ones on Windows, user.DOSATTRIB on POSIX. False where they
    // cannot be set.
    static bool SetDosAttributes(const std::filesystem::path& path, bool readOnly, bool hidden, bool system);

    // A file's or folder's times, set and read beside the layer. False or
    // nothing where the file system would not take or give them.
    static bool SetTimes(const std::filesystem::path& path, HostTime access, HostTime write);
    static std::optional<HostTime> WriteTimeOf(const std::filesystem::path& path);
    static std::optional<HostTime> AccessTimeOf(const std::filesystem::path& path);

    static std::string ReadFile(const std::filesystem::path& path);
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes);
    static bool Exists(const std::filesystem::path& path);

    // Makes clock_ the layer's clock, standing at that local time.
    void FixClock(int year, int month, int day, int hour, int minute, int second,
                  std::chrono::seconds offset = std::chrono::seconds(0));

    FixedClock clock_;

private:
    // This backend's part of SetUp and TearDown: the scratch folders, and the
    // prefix (POSIX) or the machine's state cleared (Windows).
    void MakeWorld();
    void RemoveWorld();

    struct Volumes;
    std::filesystem::path root_;
    std::filesystem::path savedCwd_;
    std::shared_ptr<Volumes> volumes_;
};

// UTF-8 for messages and comparisons.
std::string Utf8(std::u16string_view text);
