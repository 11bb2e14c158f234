// The stand-in's path resolver and its reverse: a Windows path never resolves
// to anything but names under its drive's link, and the Windows path given
// back for what it resolves to names the same file. Drive D: lies inside C:,
// so the reverse must pick the deepest drive.
#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/sandbox.h"
#include "platform/paths-posix.h"
#include "platform/prefix-posix.h"
#include "platform/unicode.h"

namespace fs = std::filesystem;

namespace {

struct World {
    fs::path c = fuzz::ScratchRoot() / "c";
    fs::path cwd = c / "cwd";

    World() {
        fuzz::StartPrefix({{'c', c}, {'d', c / "sub"}, {'z', fuzz::ScratchRoot() / "z"}});
        fs::create_directories(cwd);
        fs::current_path(cwd);
    }
};

std::string Link(char letter) { return platform::PrefixPath() + "/dosdevices/" + letter + ":"; }

char DriveOf(std::u16string_view path) {
    if (path.size() >= 2 && path[1] == u':' && path[0] < 0x80 && std::isalpha(path[0])) {
        return static_cast<char>(std::tolower(path[0]));
    }
    if (!path.empty() && path[0] == u'/') return 'z';  // the machine's own, as its shell took it
    return 'c';  // the current folder's
}

// The host path's names under the drive's link: none empty, ".", ".." or
// holding a NUL; nothing else ahead of the link.
void CheckUnderLink(const std::string& host, char letter, std::u16string_view windows) {
    const std::string link = Link(letter);
    fuzz::Expect(host.starts_with(link) && (host.size() == link.size() || host[link.size()] == '/'),
                 "resolved outside its drive's link:", host + " for " + fuzz::Shown(windows));
    std::string_view rest = std::string_view(host).substr(link.size());
    fuzz::Expect(rest.find('\0') == rest.npos, "a NUL in a host path", fuzz::Shown(windows));
    while (!rest.empty()) {
        rest.remove_prefix(1);
        std::string_view name = rest.substr(0, rest.find('/'));
        fuzz::Expect(!name.empty() && name != "." && name != "..", "a host path that can climb:",
                     host + " for " + fuzz::Shown(windows));
        rest.remove_prefix(name.size());
    }
}

// Makes the folders and the file host names, through the link; the first one
// made is given for taking away again. False when the file system will not
// hold them (a name too long, a file where a folder must go).
bool MakeAlong(const std::string& host, char letter, fs::path& made) {
    std::error_code error;
    fs::path at = Link(letter);
    fs::path tail = fs::path(host.substr(at.native().size())).relative_path();
    for (auto name = tail.begin(); name != tail.end(); ++name) {
        at /= *name;
        if (fs::exists(fs::symlink_status(at, error))) continue;
        if (error && error != std::errc::no_such_file_or_directory) return false;
        bool last = std::next(name) == tail.end();
        if (last) {
            if (!std::ofstream(at)) return false;
        } else if (!fs::create_directory(at, error)) {
            return false;
        }
        if (made.empty()) made = at;
    }
    return fs::exists(at, error);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void CheckReverse(const std::string& host, std::u16string_view from) {
    std::optional<std::u16string> windows = platform::WindowsPath(host);
    fuzz::Expect(windows.has_value(), "no Windows path for", host + " from " + fuzz::Shown(from));
    std::optional<std::string> again = platform::HostPath(*windows);
    fuzz::Expect(again && SameFile(*again, host), "the reverse names another file:",
                 fuzz::Shown(*windows) + " for " + host + " from " + fuzz::Shown(from));
}

// A path on a drive there is, of letters, digits and separators alone.
bool PlainPath(std::u16string_view path) {
    if (path.size() < 2 || path[1] != u':' || std::u16string_view(u"cCdDzZ").find(path[0]) == path.npos) {
        return false;
    }
    for (char16_t c : path.substr(2)) {
        if (c >= 0x80 || !(std::isalnum(c) || c == u'\\' || c == u'/' || c == u'.' || c == u' ' || c == u'-')) {
            return false;
        }
    }
    return true;
}

void WindowsToHostToWindows(std::u16string_view windows) {
    std::optional<std::string> host = platform::HostPath(windows);
    if (!host) {
        fuzz::Expect(!PlainPath(windows), "a plain path did not resolve:", fuzz::Shown(windows));
        return;
    }
    fuzz::Expect(platform::HostPathForLookup(windows) == host, "the look-up resolves otherwise",
                 fuzz::Shown(windows));
    const char letter = DriveOf(windows);
    CheckUnderLink(*host, letter, windows);
    fs::path made;
    if (MakeAlong(*host, letter, made)) CheckReverse(*host, windows);
    std::error_code ignored;
    if (!made.empty()) fs::remove_all(made, ignored);
}

// A file of any host name under C: comes back to the same file.
void HostToWindowsToHost(std::string_view names) {
    fs::path file = fs::path(Link('c')) / "h";
    for (std::size_t start = 0; start <= names.size();) {
        std::size_t end = std::min(names.find('/', start), names.size());
        std::string name(names.substr(start, end - start));
        if (name.empty() || name == "." || name == ".." || name.find('\0') != name.npos) return;
        file /= name;
        start = end + 1;
    }
    fs::path made;
    if (MakeAlong(file.string(), 'c', made)) CheckReverse(file.string(), u"");
    std::error_code ignored;
    if (!made.empty()) fs::remove_all(made, ignored);
}

}  // namespace

// The first byte picks what the rest is: a Windows path in UTF-16 units or
// byte by byte, or host names under C:.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: WindowsToHostToWindows(fuzz::Units(rest)); break;
        case 1: WindowsToHostToWindows(fuzz::Widened(rest)); break;
        case 2: HostToWindowsToHost(rest); break;
    }
    return 0;
}
