#include "platform/registry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>

#include "platform/atomic_file-posix.h"
#include "platform/io-posix.h"
#include "platform/prefix-posix.h"
#include "platform/reg_file.h"
#include "platform/unicode.h"

namespace platform {

namespace {

constexpr std::u16string_view kSoftware = u"SOFTWARE";
constexpr std::u16string_view kWow64Node = u"WOW6432Node";

std::string StoreFile() { return PrefixPath() + "/system.reg"; }

// What told one version of the store's file from another.
struct StoreIdentity {
    std::string file;
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified, changed;

    static StoreIdentity Of(const std::string& file, const struct stat& st) {
        return {file, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const StoreIdentity& other) const {
        auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return file == other.file && device == other.device && inode == other.inode && size == other.size &&
               same(modified, other.modified) && same(changed, other.changed);
    }
};

// A missing store is an empty one; one that cannot be read or parsed is nothing.
std::optional<RegSections> ReadStore(const std::string& file, std::optional<StoreIdentity>* identity) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return RegSections();
        return std::nullopt;
    }
    struct stat st;
    const bool sized = ::fstat(fd.get(), &st) == 0;
    if (identity && sized) *identity = StoreIdentity::Of(file, st);
    // Room for all of it in one read, however big a store grew.
    std::string bytes;
    if (!ReadAll(fd.get(), bytes, sized ? static_cast<std::size_t>(st.st_size) : 0)) return std::nullopt;
    return ParseRegFile(bytes);
}

// The store for reading; nothing when it cannot be read or parsed. Every
// line logged reads it, so its last parse is shared again while the file
// keeps its identity, size and times: one look-up instead of a read, a parse
// and a copy. Any change, a rename over it included, is read anew.
std::shared_ptr<const RegSections> LoadStore() {
    static std::mutex guard;
    static std::optional<StoreIdentity> parsedFrom;
    static std::shared_ptr<const RegSections> parsed;
    std::lock_guard<std::mutex> lock(guard);
    const std::string file = StoreFile();
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && parsedFrom == StoreIdentity::Of(file, st)) return parsed;
    std::optional<StoreIdentity> identity;
    std::optional<RegSections> sections = ReadStore(file, &identity);
    parsedFrom.reset();
    parsed.reset();
    if (!sections) return nullptr;
    auto shared = std::make_shared<const RegSections>(std::move(*sections));
    if (identity) {
        parsed = shared;
        parsedFrom = identity;
    }
    return shared;
}

// Where a write puts the store: system.reg, or where a link of that name
// leads as it stands now, so that the link stays a link. Nothing for a link
// whose target is gone: a store made in its place could hide the real one
// (on a volume not mounted, say), so such a store is read as missing and
// never written, as one that may not be written.
std::optional<std::string> StoreTarget() {
    const std::string file = StoreFile();
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
    std::string target = RealPath(file);
    if (target.empty()) return std::nullopt;
    return target;
}

bool HasWriteBitAndAccess(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// Root ignores permission bits, so a store without any write bit is read-only
// here whoever runs us, as HKEY_LOCAL_MACHINE is to a user without rights.
// The folder of target must take the new file beside it.
bool StoreWritable(const std::string& target) {
    const std::string folder = HostFolderOf(target);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        return HasWriteBitAndAccess(target, st) && ::access(folder.c_str(), W_OK) == 0;
    }
    if (errno != ENOENT || ::stat(folder.c_str(), &st) != 0) return false;
    return HasWriteBitAndAccess(folder, st);
}

bool StoreWritable() {
    std::optional<std::string> target = StoreTarget();
    return target && StoreWritable(*target);
}

std::vector<std::u16string> SplitPath(std::u16string_view path) {
    std::vector<std::u16string> parts;
    if (path.empty()) return parts;
    for (;;) {
        std::size_t slash = path.find(u'\\');
        parts.emplace_back(path.substr(0, slash));
        if (slash == std::u16string_view::npos) return parts;
        path.remove_prefix(slash + 1);
    }
}

std::u16string JoinPath(const std::vector<std::u16string>& parts) {
    std::u16string path;
    for (const auto& part : parts) {
        if (!path.empty()) path += u'\\';
        path += part;
    }
    return path;
}

// Whether path is key or lies under it.
bool IsAtOrUnder(std::u16string_view path, std::u16string_view key) {
    if (path.size() < key.size() || !EqualsIgnoreCase(path.substr(0, key.size()), key)) return false;
    return path.size() == key.size() || key.empty() || path[key.size()] == u'\\';
}

bool KeyExists(const RegSections& sections, std::u16string_view key) {
    if (key.empty() || EqualsIgnoreCase(key, kSoftware) ||
        EqualsIgnoreCase(key, std::u16string(kSoftware) + u"\\" + std::u16string(kWow64Node))) {
        return true;
    }
    for (const auto& section : sections) {
        if (IsAtOrUnder(section.path, key)) return true;
    }
    return false;
}

std::optional<std::size_t> FindSection(const RegSections& sections, std::u16string_view key) {
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (EqualsIgnoreCase(sections[i].path, key)) return i;
    }
    return std::nullopt;
}

// A new key's components take the spelling the store already has for them.
std::u16string SpellNewKey(const RegSections& sections, std::u16string_view key) {
    std::vector<std::u16string> parts = SplitPath(key);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool found = false;
        for (const auto& section : sections) {
            std::vector<std::u16string> existing = SplitPath(section.path);
            if (existing.size() <= i || !EqualsIgnoreCase(existing[i], parts[i])) continue;
            bool samePrefix = true;
            for (std::size_t k = 0; k < i && samePrefix; ++k) samePrefix = EqualsIgnoreCase(existing[k], parts[k]);
            if (samePrefix) {
                parts[i] = existing[i];
                found = true;
                break;
            }
        }
        if (found) continue;
        if (i == 0 && EqualsIgnoreCase(parts[0], kSoftware)) parts[0] = kSoftware;
        if (i == 1 && EqualsIgnoreCase(parts[0], kSoftware) && EqualsIgnoreCase(parts[1], kWow64Node)) {
            parts[1] = kWow64Node;
        }
    }
    return JoinPath(parts);
}

RegSection& SectionForKey(RegSections& sections, std::u16string_view key) {
    if (std::optional<std::size_t> found = FindSection(sections, key)) return sections[*found];
    return sections.emplace_back(RegSection{SpellNewKey(sections, key), {}});
}

// Applies change to the store as it is on disk under an exclusive lock, and
// replaces the store in one rename, so that neither a second copy of the
// program nor a reader ever sees half of a change.
bool Commit(const std::function<void(RegSections&)>& change) {
    const std::string& prefix = PrefixPath();
    Fd folder(::open(prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return false;
    int locked;
    do {
        locked = ::flock(folder.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return false;
    // Closing the folder lets the lock go.

    std::optional<std::string> target = StoreTarget();
    if (!target || !StoreWritable(*target)) return false;
    // Under the lock, the file as it is now, whatever was parsed before.
    auto sections = ReadStore(*target, nullptr);
    if (!sections) return false;
    change(*sections);
    auto bytes = SerializeRegFile(*sections);
    if (!bytes) return false;

    mode_t mode = 0644;
    struct stat st;
    if (::stat(target->c_str(), &st) == 0) mode = st.st_mode & 07777;

    AtomicFile temp(HostFolderOf(*target), "." + target->substr(target->find_last_of('/') + 1) + ".");
    return temp.Made() && ::fchmod(temp.fd(), mode) == 0 && temp.Write(*bytes) && temp.Flush() &&
           temp.Commit(*target, true);
}

}  // namespace

struct RegKey::Open {
    std::u16string storedPath;  // the key's path as the store holds it, view included
    std::uint32_t access;
};

std::optional<RegValue> RegKey::QueryValue(std::u16string_view name) const {
    std::shared_ptr<const RegSections> sections = LoadStore();
    if (!sections) return std::nullopt;
    std::optional<std::size_t> section = FindSection(*sections, open_->storedPath);
    if (!section) return std::nullopt;
    for (const auto& entry : (*sections)[*section].values) {
        if (EqualsIgnoreCase(entry.name, name)) return entry.value;
    }
    return std::nullopt;
}

bool RegKey::SetValue(std::u16string_view name, const RegValue& value) const {
    if ((open_->access & kKeySetValue) == 0) return false;
    return Commit([&](RegSections& sections) {
        RegSection& section = SectionForKey(sections, open_->storedPath);
        for (auto& entry : section.values) {
            if (EqualsIgnoreCase(entry.name, name)) {
                entry.value = value;
                return;
            }
        }
        section.values.push_back({std::u16string(name), value});
    });
}

std::optional<RegKey> OpenLocalMachineKey(std::u16string_view path, std::uint32_t access, bool create) {
    std::vector<std::u16string> parts = SplitPath(path);
    for (const auto& part : parts) {
        if (part.empty()) return std::nullopt;
    }
    if ((access & kKeyWow64_64Key) == 0 && !parts.empty() && EqualsIgnoreCase(parts[0], kSoftware)) {
        parts.insert(parts.begin() + 1, std::u16string(kWow64Node));
    }
    std::u16string stored = JoinPath(parts);

    std::shared_ptr<const RegSections> sections = LoadStore();
    if (!sections) return std::nullopt;
    bool needsWrite = (access & (kKeySetValue | kKeyCreateSubKey)) != 0;
    if (needsWrite && !StoreWritable()) return std::nullopt;
    if (!KeyExists(*sections, stored)) {
        // Making the key is a change: the commit itself checks the store may be written.
        if (!create) return std::nullopt;
        if (!Commit([&](RegSections& latest) {
                if (!KeyExists(latest, stored)) SectionForKey(latest, stored);
            })) {
            return std::nullopt;
        }
    }
    return RegKey(std::make_shared<const RegKey::Open>(RegKey::Open{std::move(stored), access}));
}

}  // namespace platform
