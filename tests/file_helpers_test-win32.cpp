#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ratio>

#include "support/file_helpers.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;

using HostTime = std::chrono::sys_time<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>;

namespace {

// FILETIME counts 100 ns from 1601.
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;

FILETIME AsFiletime(HostTime time) {
    std::uint64_t ticks = static_cast<std::uint64_t>(time.time_since_epoch().count() + kTicksFrom1601To1970);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

HostTime AsHostTime(FILETIME time) {
    std::int64_t ticks = static_cast<std::int64_t>(std::uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    return HostTime(HostTime::duration(ticks - kTicksFrom1601To1970));
}

std::optional<WIN32_FILE_ATTRIBUTE_DATA> DataOf(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return data;
}

}  // namespace

// The portable test's view of file times.
bool SetTimes(const fs::path& path, HostTime access, HostTime write) {
    HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const FILETIME accessTime = AsFiletime(access), writeTime = AsFiletime(write);
    const bool set = ::SetFileTime(file, nullptr, &accessTime, &writeTime);
    ::CloseHandle(file);
    return set;
}

std::optional<HostTime> WriteTimeOf(const fs::path& path) {
    std::optional<WIN32_FILE_ATTRIBUTE_DATA> data = DataOf(path);
    return data ? std::optional<HostTime>(AsHostTime(data->ftLastWriteTime)) : std::nullopt;
}

std::optional<HostTime> AccessTimeOf(const fs::path& path) {
    std::optional<WIN32_FILE_ATTRIBUTE_DATA> data = DataOf(path);
    return data ? std::optional<HostTime>(AsHostTime(data->ftLastAccessTime)) : std::nullopt;
}

class FileHelpersWin32Test : public ScratchTest {};

// Another program holding the file and sharing nothing: the time still comes
// from the folder's entry.
TEST_F(FileHelpersWin32Test, LeeFechaArchReadsAFileHeldWithoutSharing) {
    const fs::path file = DriveC() / "f.xml";
    WriteFile(file, "x");
    const HostTime written = std::chrono::sys_days{std::chrono::year{2018} / 6 / 15} + std::chrono::hours(16);
    ASSERT_TRUE(SetTimes(file, written, written));
    clock_.Set(2018, 3, 5, 12, 0, 0, std::chrono::hours(-6));
    platform::SetClock(&clock_);

    HANDLE holder = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    double read = -1;
    EXPECT_NO_THROW(read = support::LeeFechaArch(C(u"f.xml")));
    ::CloseHandle(holder);
    EXPECT_DOUBLE_EQ(read, 43266.0 + 10.0 / 24);  // 15 June 2018, 10:00 local
}
