#include "tests/scratch.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/unicode.h"
#include "support/registry_store.h"

namespace fs = std::filesystem;

bool EveryTestMustRun() {
    const char* value = std::getenv("DZ_EVERY_TEST_RUNS");
    return value && *value && std::string_view(value) != "0";
}

void FixedClock::Set(int year, int month, int day, int hour, int minute, int second,
                     std::chrono::seconds offset) {
    using namespace std::chrono;
    sys_days date = std::chrono::year{year} / month / day;
    now_ = system_clock::time_point(date) + hours(hour) + minutes(minute) + seconds(second) - offset;
    offset_ = offset;
}

void ScratchTest::SetUp() {
    savedCwd_ = fs::current_path();
    platform::SetClock(nullptr);
    support::ModoRegLee = 2;
    support::ModoRegEscribe = 2;
    MakeWorld();
}

void ScratchTest::TearDown() {
    platform::SetClock(nullptr);
    fs::current_path(savedCwd_);  // out of the scratch folders before they go
    RemoveWorld();
}

void ScratchTest::FixClock(int year, int month, int day, int hour, int minute, int second,
                           std::chrono::seconds offset) {
    clock_.Set(year, month, day, hour, minute, second, offset);
    platform::SetClock(&clock_);
}

std::string ScratchTest::ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ScratchTest::WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool ScratchTest::Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

HostTime Utc(int year, int month, int day, int hour, int minute, int second, std::int64_t ticks) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + hours(hour) + minutes(minute) + seconds(second) +
           HostTime::duration(ticks);
}

std::string Utf8(std::u16string_view text) { return platform::ToUtf8Lossy(text); }
