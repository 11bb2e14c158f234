#include "platform/paths-posix.h"
#include "platform/native_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/io-posix.h"
#include "platform/error.h"
#include "platform/prefix-posix.h"
#include "platform/unicode.h"
#include "platform/windows_names.h"

namespace platform {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

char LowerDrive(char16_t c) { return static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c); }

std::string CurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

bool Holds(const std::string& folder, const std::string& path) {
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

struct Drive {
    char letter;
    std::string target;  // the link's target, links resolved
};

std::vector<Drive> Drives() {
    std::vector<Drive> drives;
    std::string devices = PrefixPath() + "/dosdevices";
    DirHandle dir = OpenDir(devices);
    if (!dir) return drives;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name.size() != 2 || name[1] != ':' || name[0] < 'a' || name[0] > 'z') continue;
        std::string target = RealPath(devices + "/" + name);
        if (!target.empty()) drives.push_back({name[0], target});
    }
    return drives;
}

// The drive whose folder holds path most deeply.
const Drive* DeepestDrive(const std::vector<Drive>& drives, const std::string& path) {
    const Drive* best = nullptr;
    for (const Drive& drive : drives) {
        if (Holds(drive.target, path) && (!best || drive.target.size() > best->target.size())) best = &drive;
    }
    return best;
}

// Adds the components of text to parts, taking "." and ".." away; false for
// a name Windows forbids.
bool AddComponents(std::u16string_view text, std::vector<std::u16string>& parts) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !IsSeparator(text[i])) ++i;
        std::u16string_view name = text.substr(start, i - start);
        if (name.empty() || name == u".") continue;
        if (name == u"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        if (!IsValidWindowsName(name)) return false;
        parts.emplace_back(name);
    }
    return true;
}

std::optional<std::string> Joined(std::string host, const std::vector<std::u16string>& parts) {
    for (const std::u16string& part : parts) {
        std::optional<std::string> name = HostName(part);
        if (!name) return std::nullopt;
        host += "/" + *name;
    }
    return host;
}

// The current folder as a Windows path, worked out again only when the
// current folder or the prefix is another: as on Windows, where the current
// folder is held as a path, mapping a drive later does not move it. Working
// it out reads every drive link, too much to do for every file of a batch.
std::optional<std::u16string> WindowsCurrentFolder(const std::string& cwd) {
    static std::mutex guard;
    static std::string knownPrefix, knownCwd;
    static std::optional<std::u16string> known;
    std::lock_guard<std::mutex> lock(guard);
    if (cwd != knownCwd || PrefixPath() != knownPrefix) {
        known = WindowsPath(cwd);
        knownCwd = cwd;
        knownPrefix = PrefixPath();
    }
    return known;
}

std::optional<std::string> Resolve(std::u16string_view path, unsigned* whyNot, bool checkDrive) {
    unsigned ignored;
    unsigned& code = whyNot ? *whyNot : ignored;
    code = kErrorPathNotFound;
    if (path.empty()) return std::nullopt;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return std::nullopt;

    std::vector<std::u16string> parts;
    char letter;
    std::u16string_view rest;
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':') {
        letter = LowerDrive(path[0]);
        rest = path.substr(2);
    } else {
        // A current folder that is gone leaves nothing to be relative to.
        const std::string cwd = CurrentFolder();
        if (cwd.empty()) return std::nullopt;
        std::optional<std::u16string> windowsCwd = WindowsCurrentFolder(cwd);
        if (IsSeparator(path[0])) {
            // "/" starts a path as this machine's shell takes it, which the
            // prefix shows as Z: from any current folder; "\\" the current
            // drive's root, as on Windows.
            letter = windowsCwd && path[0] == u'\\' ? LowerDrive((*windowsCwd)[0]) : 'z';
            rest = path.substr(1);
        } else {
            if (!windowsCwd) {
                // The current folder is on no drive: the path stays relative to it.
                if (!AddComponents(path, parts)) {
                    code = kErrorInvalidName;
                    return std::nullopt;
                }
                return Joined(".", parts);
            }
            letter = LowerDrive((*windowsCwd)[0]);
            AddComponents(std::u16string_view(*windowsCwd).substr(2), parts);
            rest = path;
        }
    }
    if (!AddComponents(rest, parts)) {
        code = kErrorInvalidName;
        return std::nullopt;
    }
    // A letter without a link is a drive that does not exist; nothing may be
    // made in its place. A lookup through it fails by itself, with the same
    // code, unless it names the link itself.
    std::string drive = PrefixPath() + "/dosdevices/" + letter + ":";
    struct stat link;
    if ((checkDrive || parts.empty()) && ::lstat(drive.c_str(), &link) != 0) return std::nullopt;
    return Joined(drive, parts);
}

}  // namespace

std::optional<std::string> HostPath(std::u16string_view path, unsigned* whyNot) {
    return Resolve(path, whyNot, true);
}

std::optional<std::string> HostPathForLookup(std::u16string_view path, unsigned* whyNot) {
    return Resolve(path, whyNot, false);
}

std::optional<std::u16string> WindowsPath(const std::string& hostPath) {
    std::string absolute = hostPath;
    if (absolute.empty() || absolute.front() != '/') {
        std::string cwd = CurrentFolder();
        if (cwd.empty()) return std::nullopt;
        absolute = cwd + "/" + absolute;
    }
    std::string real = RealPath(absolute);
    if (real.empty()) {
        // A name that does not exist yet, in a folder that does.
        std::string::size_type slash = absolute.find_last_of('/');
        std::string folder = RealPath(HostFolderOf(absolute));
        if (folder.empty()) return std::nullopt;
        real = (folder == "/" ? "" : folder) + absolute.substr(slash);
    }
    std::vector<Drive> drives = Drives();
    const Drive* drive = DeepestDrive(drives, real);
    if (!drive) return std::nullopt;
    std::string_view tail = std::string_view(real).substr(drive->target == "/" ? 0 : drive->target.size());
    std::u16string windows;
    windows += static_cast<char16_t>(drive->letter - 32);
    windows += u":\\";
    // Name by name: a backslash in a host name is a character of it, not a separator.
    bool first = true;
    for (std::size_t i = 0; i < tail.size();) {
        std::size_t end = std::min(tail.find('/', i), tail.size());
        if (end > i) {
            windows += (first ? u"" : u"\\") + ProgramName(tail.substr(i, end - i));
            first = false;
        }
        i = end + 1;
    }
    return windows;
}

std::optional<std::string> NativePath(std::u16string_view windowsPath) { return HostPath(windowsPath); }

std::optional<std::u16string> ProgramPath(const std::string& nativePath) { return WindowsPath(nativePath); }

}  // namespace platform
