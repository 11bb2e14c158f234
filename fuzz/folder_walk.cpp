// The folder walk over a tree made up from the input (folders, files, links
// to folders, to files and to nothing, loops, hidden and system entries): it
// ends, hands over each file of a folder once, and reaches exactly what a walk
// that enters every folder it can reach once would.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "fuzz/sandbox.h"
#include "platform/paths-posix.h"
#include "support/folder_walker.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kRoot[] = u"C:\\w";

// Names of every kind the walk must tell apart: by the mask, hidden by their
// dot, and host names that are no Windows names as they stand.
constexpr const char* kNames[] = {
    "a.xml", "B.XML", "c.txt", "d", ".e.xml", "f.xml.bak", "g", "h.Xml", "i?.xml", "j\\k.xml", "\xff.xml", "l.xml ",
};
constexpr const char16_t* kMasks[] = {u"*.xml", u"*.*", u"*"};

constexpr unsigned kHidden = 2;
constexpr unsigned kSystem = 4;

using Identity = std::pair<dev_t, ino_t>;

std::optional<Identity> IdentityAt(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

template <typename T>
const T& Pick(FuzzedDataProvider& input, const std::vector<T>& from) {
    return from[input.ConsumeIntegralInRange<std::size_t>(0, from.size() - 1)];
}

struct Tree {
    fs::path root;
    std::vector<fs::path> folders;  // the root first
    std::vector<std::size_t> depth;
    std::vector<fs::path> files;
    std::map<Identity, unsigned> dosAttributes;  // the last set on each

    bool Has(const Identity& identity, unsigned attribute) const {
        auto found = dosAttributes.find(identity);
        return found != dosAttributes.end() && (found->second & attribute) != 0;
    }

    void Grow(FuzzedDataProvider& input);
};

void Tree::Grow(FuzzedDataProvider& input) {
    std::error_code error;
    folders = {root};
    depth = {0};
    std::size_t steps = input.ConsumeIntegralInRange<std::size_t>(0, 48);
    for (std::size_t step = 0; step < steps && input.remaining_bytes() > 0; ++step) {
        std::size_t in = input.ConsumeIntegralInRange<std::size_t>(0, folders.size() - 1);
        const fs::path parent = folders[in];
        const fs::path at = parent / kNames[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)];
        int what = input.ConsumeIntegralInRange(0, 7);
        if (what == 7) {
            // The attribute goes on the entry there, or on the folder itself.
            fs::path target = fs::exists(at, error) ? at : parent;
            unsigned attributes = input.ConsumeBool() ? kSystem : kHidden;
            std::optional<Identity> identity = IdentityAt(target);
            if (identity && fuzz::SetDosAttributes(target, attributes)) dosAttributes[*identity] = attributes;
            continue;
        }
        if (fs::exists(fs::symlink_status(at, error))) continue;
        switch (what) {
            case 0:
            case 1:
                if (fs::create_directory(at, error)) {
                    folders.push_back(at);
                    depth.push_back(depth[in] + 1);
                }
                break;
            case 2:
                if (std::ofstream(at)) files.push_back(at);
                break;
            case 3: {  // to a folder of the tree, by its full path or from here
                const fs::path& target = Pick(input, folders);
                fs::create_directory_symlink(input.ConsumeBool() ? target : fs::relative(target, parent), at, error);
                break;
            }
            case 4: {  // up to this folder or one above it, as far as the root
                std::size_t up = input.ConsumeIntegralInRange<std::size_t>(0, depth[in]);
                fs::path target = up == 0 ? "." : "..";
                for (std::size_t k = 1; k < up; ++k) target /= "..";
                fs::create_directory_symlink(target, at, error);
                break;
            }
            case 5:  // to a file, or to nothing
                fs::create_symlink(files.empty() || input.ConsumeBool() ? fs::path("missing") : Pick(input, files), at,
                                   error);
                break;
            case 6:  // to itself
                fs::create_symlink(at.filename(), at, error);
                break;
        }
    }
}

bool Matches(std::string_view name, std::u16string_view mask) {
    if (mask != u"*.xml") return true;  // "*.*" takes a name without a dot too
    if (name.size() < 4) return false;
    std::string end(name.substr(name.size() - 4));
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".xml";
}

// The files a walk reaches that enters each folder it can reach once: every
// folder through any link, but not one with the system attribute; of each,
// the files that match and are not hidden. Each as its folder's real path and
// its name there.
struct Reach {
    std::set<Identity> folders;
    std::set<std::string> files;
};

Reach Expected(const Tree& tree, std::u16string_view mask, bool recurse) {
    Reach reach;
    std::deque<fs::path> waiting{tree.root};
    reach.folders.insert(*IdentityAt(tree.root));
    while (!waiting.empty()) {
        const fs::path folder = waiting.front();
        waiting.pop_front();
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            std::optional<Identity> identity = IdentityAt(entry.path());
            if (!identity) continue;  // a link to nothing, or a loop: not listed
            const std::string name = entry.path().filename().string();
            std::error_code error;
            if (fs::is_directory(entry.path(), error)) {
                if (recurse && !tree.Has(*identity, kSystem) && reach.folders.insert(*identity).second) {
                    waiting.push_back(entry.path());
                }
            } else if (name.front() != '.' && !tree.Has(*identity, kHidden) && Matches(name, mask)) {
                reach.files.insert(fs::canonical(folder).string() + "/" + name);
            }
        }
    }
    return reach;
}

// Where a path the walk gave lies: its folder's real path, which must be in
// the tree, and its name.
std::string Located(const std::u16string& path, const fs::path& root) {
    std::optional<std::string> host = platform::HostPath(path);
    fuzz::Expect(host.has_value(), "the walk gave a path that does not resolve:", fuzz::Shown(path));
    fs::path at(*host);
    std::error_code error;
    fs::path folder = fs::canonical(at.parent_path(), error);
    fuzz::Expect(!error, "the walk gave a path in no folder:", *host);
    const std::string inside = folder.string() + "/";
    fuzz::Expect(folder == root || inside.starts_with(root.string() + "/"), "the walk left the tree:", *host);
    return inside + at.filename().string();
}

// What the walk tells beside the files: those it cannot reach are given too,
// and a folder met again must be one.
struct Notes : support::WalkObserver {
    const std::function<void(const std::u16string&)>& give;
    int& unreachable;
    const fs::path& root;

    Notes(const std::function<void(const std::u16string&)>& give, int& unreachable, const fs::path& root)
        : give(give), unreachable(unreachable), root(root) {}
    void Unreachable(const std::u16string& path) override {
        give(path);
        ++unreachable;
    }
    void MetAgain(const std::u16string& path) override {
        Located(path, root);
        fuzz::Expect(platform::HostPath(path) && fs::is_directory(*platform::HostPath(path)),
                     "a folder met again that is none:", fuzz::Shown(path));
    }
};

struct World {
    fs::path root;

    World() {
        const fs::path drive = fuzz::ScratchRoot() / "c";
        fuzz::StartPrefix({{'c', drive}});
        root = fs::canonical(drive) / "w";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    std::error_code ignored;
    fs::remove_all(world.root, ignored);
    fs::create_directory(world.root);
    FuzzedDataProvider input(data, size);
    const std::u16string mask = kMasks[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kMasks) - 1)];
    const bool recurse = !input.ConsumeBool();
    Tree tree;
    tree.root = world.root;
    tree.Grow(input);

    std::set<std::string> given;
    int accepted = 0, refused = 0, unreachable = 0;
    const std::function<void(const std::u16string&)> give = [&](const std::u16string& path) {
        fuzz::Expect(given.insert(Located(path, world.root)).second, "the walk gave a file twice:", fuzz::Shown(path));
    };
    int countTrue = 0, countFalse = 0;
    try {
        Notes notes{give, unreachable, world.root};
        support::ProcesaArchs(
            kRoot, mask, countTrue,
            [&](const std::u16string& path) {
                give(path);
                bool done = path.size() % 2 == 0;
                ++(done ? accepted : refused);
                return done;
            },
            countFalse, recurse, notes);
    } catch (const std::exception& error) {
        fuzz::Fail("the walk raised:", error.what());
    }
    fuzz::Expect(countTrue == accepted && countFalse == refused + unreachable, "the walk miscounted");

    const Reach expected = Expected(tree, mask, recurse);
    for (const std::string& file : expected.files) {
        fuzz::Expect(given.contains(file), "the walk missed", file);
    }
    for (const std::string& file : given) {
        fuzz::Expect(expected.files.contains(file), "the walk gave what it should not:", file);
    }
    return 0;
}
