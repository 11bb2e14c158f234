#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

// A clock that stands still at a chosen local time.
class FixedClock final : public platform::Clock {
public:
    // Local date and time with the offset from UTC in force.
    void Set(int year, int month, int day, int hour, int minute, int second,
             std::chrono::seconds offset = std::chrono::seconds(0));
    std::chrono::system_clock::time_point Now() const override { return now_; }
    std::chrono::seconds UtcOffset() const override { return offset_; }

private:
    std::chrono::system_clock::time_point now_{};
    std::chrono::seconds offset_{0};
};

// Every test gets a prefix and folders of its own under the system's temporary
// folder, the system clock, the registry modes of a new process, and its
// current folder back afterwards.
class PrefixTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Root() const { return root_; }          // scratch space
    std::string Prefix() const { return root_ + "/prefix"; }
    std::string DriveC() const { return Prefix() + "/drive_c"; }
    std::string StorePath() const { return Prefix() + "/system.reg"; }

    // Links drive letter (lower case) to a host folder, made when missing.
    void MapDrive(char letter, const std::string& hostFolder);

    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& bytes);
    static bool Exists(const std::string& path);

    FixedClock clock_;

private:
    std::string root_;
    std::string savedCwd_;
};

// A small tmpfs of its own at folder (made when missing) for the life of the
// object: a disk that fills up, or a second file system. Mounting needs root.
class ScopedTmpfs {
public:
    ScopedTmpfs(const std::string& folder, std::size_t bytes);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};
