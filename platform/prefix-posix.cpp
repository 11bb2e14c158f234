#include "platform/prefix-posix.h"
#include "platform/startup.h"

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/error.h"
#include "platform/unicode.h"

namespace platform {

namespace {

std::string g_prefix;
std::string g_chosenPrefix;  // by --prefijo

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeFolders(const std::string& path) {
    for (std::string::size_type slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty()) ::mkdir(part.c_str(), 0777);
        if (slash == std::string::npos) break;
    }
}

}  // namespace

std::string DefaultPrefixPath() {
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    std::string home = "/";
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
        home = found->pw_dir;
    }
    if (home.back() != '/') home += '/';
    return home + ".local/share/DodeZededo2018";
}

void StartUpInPrefix(const std::string& prefixHostPath) {
    // A write past a file size limit must fail like a full disk, and one to a
    // pipe whose reader has gone like any failed write, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    std::string prefix = prefixHostPath;
    if (prefix.empty() || prefix.front() != '/') {
        // Later changes of the current folder must not move the prefix.
        std::vector<char> cwd(4096);
        if (::getcwd(cwd.data(), cwd.size())) prefix = std::string(cwd.data()) + "/" + prefix;
    }
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    MakeFolders(prefix);
    if (!IsFolder(prefix)) {
        throw Error(u"No se puede crear la carpeta del prefijo " +
                    DecodeUtf8(prefix).value_or(u"?"));
    }
    ::mkdir((prefix + "/drive_c").c_str(), 0777);
    ::mkdir((prefix + "/dosdevices").c_str(), 0777);
    // symlink() never replaces what stands there already, a dangling link included.
    ::symlink("../drive_c", (prefix + "/dosdevices/c:").c_str());
    ::symlink("/", (prefix + "/dosdevices/z:").c_str());
    g_prefix = prefix;
}

const std::string& PrefixPath() { return g_prefix; }

bool TakeLayerOptions(std::vector<std::u16string>& args) {
    for (auto arg = args.begin(); arg != args.end() && *arg != u"--";) {
        std::u16string value;
        if (*arg == u"--prefijo") {
            if (arg + 1 == args.end() || arg[1].empty()) return false;
            value = arg[1];
            arg = args.erase(arg, arg + 2);
        } else if (arg->starts_with(u"--prefijo=")) {
            value = arg->substr(10);
            if (value.empty()) return false;
            arg = args.erase(arg);
        } else {
            ++arg;
            continue;
        }
        std::optional<std::string> host = EncodeUtf8Escaped(value);
        if (!host) return false;
        g_chosenPrefix = *host;
    }
    return true;
}

std::u16string LayerOptionsSynopsis() { return u" [--prefijo CARPETA]"; }

std::u16string LayerOptionsUsage() {
    return u"  CARPETA_XML tambien puede ser una ruta de Linux.\n"
           u"  --prefijo CARPETA  carpeta del prefijo (unidades y registro)\n";
}

void StartUp() { StartUpInPrefix(g_chosenPrefix.empty() ? DefaultPrefixPath() : g_chosenPrefix); }

}  // namespace platform
