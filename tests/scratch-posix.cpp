#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/paths-posix.h"
#include "platform/prefix-posix.h"
#include "tests/prefix_test-posix.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kOtherVolumeBytes = 64 << 20;
constexpr std::size_t kSmallDiskBytes = 256 << 10;

}  // namespace

struct ScratchTest::Volumes {
    std::unique_ptr<ScopedTmpfs> other, small;
};

void ScratchTest::MakeWorld() {
    std::string pattern = (fs::temp_directory_path() / "dz-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    volumes_ = std::make_shared<Volumes>();
    platform::StartUpInPrefix(root_ / "prefix");
}

void ScratchTest::RemoveWorld() {
    volumes_.reset();  // unmounted before the tree goes
    std::error_code ignored;
    // Put write bits back so the whole tree can go.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

std::u16string ScratchTest::C(std::u16string_view rest) const { return u"C:\\" + std::u16string(rest); }

fs::path ScratchTest::Host(std::u16string_view windowsPath) {
    std::optional<std::string> host = platform::HostPath(windowsPath);
    if (!host) ADD_FAILURE() << "no host path for " << Utf8(windowsPath);
    return host ? fs::path(*host) : fs::path();
}

namespace {

// A tmpfs of bytes linked as drive letter, with a folder of the test's.
std::optional<std::u16string> MountedDrive(const fs::path& root, char letter, std::size_t bytes,
                                           std::unique_ptr<ScopedTmpfs>& disk) {
    const fs::path folder = root / std::string(1, letter);
    if (!disk) {
        disk = std::make_unique<ScopedTmpfs>(folder, bytes);
        if (!disk->Mounted()) return std::nullopt;
        const fs::path link = root / "prefix" / "dosdevices" / (std::string(1, letter) + ":");
        fs::remove(link);
        fs::create_directory_symlink(folder, link);
        fs::create_directory(folder / "prueba");
    }
    if (!disk->Mounted()) return std::nullopt;
    return std::u16string(1, char16_t(letter - 32)) + u":\\prueba";
}

}  // namespace

std::optional<std::u16string> ScratchTest::OtherVolume() {
    return MountedDrive(root_, 's', kOtherVolumeBytes, volumes_->other);
}

std::optional<std::u16string> ScratchTest::SmallDisk() {
    return MountedDrive(root_, 't', kSmallDiskBytes, volumes_->small);
}

bool ScratchTest::SetDosAttributes(const fs::path& path, bool readOnly, bool hidden, bool system) {
    const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    text += digits[(readOnly ? 1 : 0) | (hidden ? 2 : 0) | (system ? 4 : 0)];
    return ::setxattr(path.c_str(), "user.DOSATTRIB", text.data(), text.size(), 0) == 0;
}

namespace {

timespec AsTimespec(HostTime time) {
    const auto whole = std::chrono::floor<std::chrono::seconds>(time);
    return timespec{static_cast<time_t>(whole.time_since_epoch().count()),
                    static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(time - whole).count())};
}

HostTime AsHostTime(timespec time) {
    return HostTime(std::chrono::seconds(time.tv_sec) +
                    std::chrono::duration_cast<HostTime::duration>(std::chrono::nanoseconds(time.tv_nsec)));
}

std::optional<struct stat> StatOf(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

}  // namespace

bool ScratchTest::SetTimes(const fs::path& path, HostTime access, HostTime write) {
    const timespec times[2] = {AsTimespec(access), AsTimespec(write)};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::optional<HostTime> ScratchTest::WriteTimeOf(const fs::path& path) {
    std::optional<struct stat> st = StatOf(path);
    return st ? std::optional<HostTime>(AsHostTime(st->st_mtim)) : std::nullopt;
}

std::optional<HostTime> ScratchTest::AccessTimeOf(const fs::path& path) {
    std::optional<struct stat> st = StatOf(path);
    return st ? std::optional<HostTime>(AsHostTime(st->st_atim)) : std::nullopt;
}

void PrefixTest::MapDrive(char letter, const fs::path& hostFolder) {
    fs::create_directories(hostFolder);
    const fs::path link = Prefix() / "dosdevices" / (std::string(1, letter) + ":");
    fs::remove(link);
    fs::create_directory_symlink(hostFolder, link);
}

bool AsUnprivileged(const std::function<void()>& call) {
    bool dropped = false;
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2];
        if (::syscall(SYS_capget, &header, data) != 0) return;
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (::syscall(SYS_capset, &header, data) != 0) return;
        dropped = true;
        call();
    }).join();
    return dropped;
}

ScopedTmpfs::ScopedTmpfs(const fs::path& folder, std::size_t bytes) : folder_(folder) {
    fs::create_directories(folder);
    std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

ScopedTmpfs::~ScopedTmpfs() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}
