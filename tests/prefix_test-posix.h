#pragma once

// What only the POSIX stand-in has: the prefix, its store file and drive
// links, and file systems mounted for a test.
#include <cstddef>
#include <filesystem>
#include <functional>

#include "tests/scratch.h"

class PrefixTest : public ScratchTest {
protected:
    std::filesystem::path Prefix() const { return Root() / "prefix"; }
    std::filesystem::path StorePath() const { return Prefix() / "system.reg"; }

    // Links drive letter (lower case) to a host folder, made when missing.
    void MapDrive(char letter, const std::filesystem::path& hostFolder);
};

// Runs call on a thread that permission bits bind as they bind an unprivileged
// user: root's capabilities to pass them by are dropped for that thread alone.
// False when they could not be dropped.
bool AsUnprivileged(const std::function<void()>& call);

// A small tmpfs of its own at folder (made when missing) for the life of the
// object: a disk that fills up, or a second file system. Mounting needs root.
class ScopedTmpfs {
public:
    ScopedTmpfs(const std::filesystem::path& folder, std::size_t bytes);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};
