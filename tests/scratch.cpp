#include "tests/scratch.h"

#include <fstream>
#include <sstream>

#include "platform/unicode.h"

namespace fs = std::filesystem;

void FixedClock::Set(int year, int month, int day, int hour, int minute, int second,
                     std::chrono::seconds offset) {
    using namespace std::chrono;
    sys_days date = std::chrono::year{year} / month / day;
    now_ = system_clock::time_point(date) + hours(hour) + minutes(minute) + seconds(second) - offset;
    offset_ = offset;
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

std::string Utf8(std::u16string_view text) { return platform::ToUtf8Lossy(text); }
