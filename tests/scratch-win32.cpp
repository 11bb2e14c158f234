#include <windows.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace fs = std::filesystem;

namespace {

// The program's key in both views, the emergency file and the default log
// folder: what a test may have left on the machine.
void ClearMachineState() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY software;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, &software) == ERROR_SUCCESS) {
            ::RegDeleteTreeW(software, L"Velmor");
            ::RegCloseKey(software);
        }
    }
    std::error_code ignored;
    fs::remove(L"C:\\fatalerr.txt", ignored);
    fs::remove_all(L"C:\\inetpub\\wwwroot\\rudodoro", ignored);
}

// Read-only files cannot be deleted on Windows.
void RemoveTree(const fs::path& root) {
    std::error_code ignored;
    if (root.empty() || !fs::exists(root, ignored)) return;
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    ::SetFileAttributesW(root.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(root, ignored);
}

fs::path HostOf(std::u16string_view windowsPath) { return fs::path(std::wstring(windowsPath.begin(), windowsPath.end())); }

std::wstring RandomName() {
    std::random_device device;
    const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring name = L"dz-test-";
    for (int i = 0; i < 8; ++i) name += letters[device() % 36];
    return name;
}

}  // namespace

struct ScratchTest::Volumes {
    std::vector<fs::path> folders;  // made on other drives, to go at the end
};

void ScratchTest::MakeWorld() {
    volumes_ = std::make_shared<Volumes>();
    root_ = fs::temp_directory_path() / RandomName();
    ASSERT_TRUE(fs::create_directories(root_ / "c"));
    ClearMachineState();
}

void ScratchTest::RemoveWorld() {
    for (const fs::path& folder : volumes_->folders) RemoveTree(folder);
    RemoveTree(root_);
    ClearMachineState();
}

std::u16string ScratchTest::C(std::u16string_view rest) const {
    std::u16string folder = (root_ / "c").u16string();
    return rest.empty() ? folder : folder + u"\\" + std::u16string(rest);
}

fs::path ScratchTest::Host(std::u16string_view windowsPath) {
    return HostOf(windowsPath);
}

namespace {

// The run's script links the letter to a file system of its own.
std::optional<std::u16string> DriveFolder(char16_t letter, const fs::path& root, std::vector<fs::path>& made) {
    std::u16string drive = std::u16string(1, letter) + u":\\";
    std::error_code ignored;
    if (!fs::is_directory(HostOf(drive), ignored)) return std::nullopt;
    std::u16string folder = drive + root.filename().u16string();
    if (!fs::exists(HostOf(folder), ignored)) {
        if (!fs::create_directory(HostOf(folder), ignored)) return std::nullopt;
        made.push_back(HostOf(folder));
    }
    return folder;
}

}  // namespace

std::optional<std::u16string> ScratchTest::OtherVolume() { return DriveFolder(u'S', root_, volumes_->folders); }

std::optional<std::u16string> ScratchTest::SmallDisk() { return DriveFolder(u'T', root_, volumes_->folders); }

bool ScratchTest::SetDosAttributes(const fs::path& path, bool readOnly, bool hidden, bool system) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    attributes &= ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NORMAL);
    if (hidden) attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (system) attributes |= FILE_ATTRIBUTE_SYSTEM;
    // Hidden and system first: Wine keeps them in an extended attribute,
    // which an ordinary user may no longer write once the file is read-only.
    if (!::SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL)) return false;
    if (!readOnly) return true;
    return ::SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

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

bool ScratchTest::SetTimes(const fs::path& path, HostTime access, HostTime write) {
    // Backup semantics, so that a folder opens too.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const FILETIME accessTime = AsFiletime(access), writeTime = AsFiletime(write);
    const bool set = ::SetFileTime(file, nullptr, &accessTime, &writeTime);
    ::CloseHandle(file);
    return set;
}

std::optional<HostTime> ScratchTest::WriteTimeOf(const fs::path& path) {
    std::optional<WIN32_FILE_ATTRIBUTE_DATA> data = DataOf(path);
    return data ? std::optional<HostTime>(AsHostTime(data->ftLastWriteTime)) : std::nullopt;
}

std::optional<HostTime> ScratchTest::AccessTimeOf(const fs::path& path) {
    std::optional<WIN32_FILE_ATTRIBUTE_DATA> data = DataOf(path);
    return data ? std::optional<HostTime>(AsHostTime(data->ftLastAccessTime)) : std::nullopt;
}
