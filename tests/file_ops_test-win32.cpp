#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ratio>
#include <string>
#include <vector>

#include "platform/file_ops.h"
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

class FileOpsWin32Test : public ScratchTest {};

// A writer of another program that lets others read but not delete: the move
// is refused on the same volume and across volumes, where a copy could be made.
TEST_F(FileOpsWin32Test, MoveRefusesASourceAWriterHoldsSharingOnlyReads) {
    WriteFile(DriveC() / "a.pdf", "origen");
    std::vector<std::u16string> targets = {C(u"b.pdf")};
    std::optional<std::u16string> other = OtherVolume();
    if (other) targets.push_back(*other + u"\\b.pdf");

    HANDLE writer = ::CreateFileW((DriveC() / "a.pdf").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    for (const std::u16string& target : targets) {
        EXPECT_FALSE(platform::MoveWithoutReplacing(C(u"a.pdf"), target)) << Utf8(target);
        EXPECT_FALSE(Exists(Host(target))) << Utf8(target);
    }
    ::CloseHandle(writer);
    EXPECT_EQ(ReadFile(DriveC() / "a.pdf"), "origen");
    EXPECT_TRUE(platform::MoveWithoutReplacing(C(u"a.pdf"), targets.back()));
    EXPECT_EQ(ReadFile(Host(targets.back())), "origen");
}
