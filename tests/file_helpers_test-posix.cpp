#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ratio>

#include "support/file_helpers.h"
#include "tests/prefix_test-posix.h"

namespace fs = std::filesystem;
using std::chrono::nanoseconds;
using std::chrono::seconds;

using HostTime = std::chrono::sys_time<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>;

namespace {

timespec AsTimespec(HostTime time) {
    auto whole = std::chrono::floor<seconds>(time);
    return timespec{static_cast<time_t>(whole.time_since_epoch().count()),
                    static_cast<long>(std::chrono::duration_cast<nanoseconds>(time - whole).count())};
}

HostTime AsHostTime(timespec time) {
    return HostTime(seconds(time.tv_sec) + std::chrono::duration_cast<HostTime::duration>(nanoseconds(time.tv_nsec)));
}

std::optional<struct stat> StatOf(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

}  // namespace

// The portable test's view of file times.
bool SetTimes(const fs::path& path, HostTime access, HostTime write) {
    const timespec times[2] = {AsTimespec(access), AsTimespec(write)};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::optional<HostTime> WriteTimeOf(const fs::path& path) {
    std::optional<struct stat> st = StatOf(path);
    return st ? std::optional<HostTime>(AsHostTime(st->st_mtim)) : std::nullopt;
}

std::optional<HostTime> AccessTimeOf(const fs::path& path) {
    std::optional<struct stat> st = StatOf(path);
    return st ? std::optional<HostTime>(AsHostTime(st->st_atim)) : std::nullopt;
}

class FileHelpersPosixTest : public PrefixTest {};

TEST_F(FileHelpersPosixTest, PonFechaArchRefusesAFileWithoutWriteBits) {
    const fs::path file = DriveC() / "fijo.xml";
    WriteFile(file, "x");
    const HostTime before = std::chrono::sys_days{std::chrono::year{2018} / 6 / 15} + std::chrono::hours(16);
    ASSERT_TRUE(SetTimes(file, before, before));
    fs::permissions(file, fs::perms::owner_read);

    EXPECT_FALSE(support::PonFechaArch(u"C:\\fijo.xml", 43266.0));  // 15 June 2018
    EXPECT_EQ(WriteTimeOf(file), before);
}
