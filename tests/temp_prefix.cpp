#include "tests/temp_prefix.h"

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/prefix.h"
#include "support/registry_store.h"

namespace fs = std::filesystem;

void FixedClock::Set(int year, int month, int day, int hour, int minute, int second,
                     std::chrono::seconds offset) {
    using namespace std::chrono;
    sys_days date = std::chrono::year{year} / month / day;
    now_ = system_clock::time_point(date) + hours(hour) + minutes(minute) + seconds(second) - offset;
    offset_ = offset;
}

void PrefixTest::SetUp() {
    savedCwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "dz-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    platform::StartUp(Prefix());
    platform::SetClock(nullptr);
    support::ModoRegLee = 2;
    support::ModoRegEscribe = 2;
}

void PrefixTest::TearDown() {
    platform::SetClock(nullptr);
    fs::current_path(savedCwd_);
    std::error_code ignored;
    // Put write bits back so the whole tree can go.
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

void PrefixTest::MapDrive(char letter, const std::string& hostFolder) {
    fs::create_directories(hostFolder);
    std::string link = Prefix() + "/dosdevices/" + letter + ":";
    fs::remove(link);
    fs::create_directory_symlink(hostFolder, link);
}

std::string PrefixTest::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void PrefixTest::WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool PrefixTest::Exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

ScopedTmpfs::ScopedTmpfs(const std::string& folder, std::size_t bytes) : folder_(folder) {
    fs::create_directories(folder);
    std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

ScopedTmpfs::~ScopedTmpfs() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}
