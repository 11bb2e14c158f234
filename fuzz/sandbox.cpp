/*
 * Builds the throwaway world a fuzz target runs in, and ends the process when a check fails. One
 * scratch folder, made on the first call to ScratchRoot, holds everything: StartPrefix lays out
 * the prefix and its drive links there, then starts the platform layer on it. The other helpers
 * move bytes to and from files and turn raw input into UTF-16 text.
 */
#include "fuzz/sandbox.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/prefix-posix.h"
#include "platform/unicode.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// Made on first use, taken away with everything in it when the process ends.
struct ScratchFolder {
    fs::path path;

    ScratchFolder() {
        std::error_code error;
        fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                            ? fs::path("/dev/shm")
                            : fs::temp_directory_path();
        std::string pattern = (base / "dz-fuzz-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so pattern names the real folder only
        // once this call has succeeded.
        if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch folder in", base.string());
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}  // namespace

void Fail(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "\n*** fuzz check failed: %.*s %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

const fs::path& ScratchRoot() {
    static const ScratchFolder folder;
    return folder.path;
}

void StartPrefix(const std::vector<std::pair<char, fs::path>>& drives) {
    const fs::path prefix = ScratchRoot() / "prefix";
    fs::create_directories(prefix / "dosdevices");
    auto link = [&](char letter, const fs::path& folder) {
        fs::create_directories(folder);
        // This throws if the link already exists, so StartPrefix can run once per process, and
        // drives may name each letter once.
        fs::create_directory_symlink(folder, prefix / "dosdevices" / (std::string(1, letter) + ":"));
    };
    bool hasZ = false;
    for (const auto& [letter, folder] : drives) {
        link(letter, folder);
        hasZ = hasZ || letter == 'z';
    }
    if (!hasZ) link('z', ScratchRoot() / "z");
    platform::StartUpInPrefix(prefix.string());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write that fails only then is caught by the
    // test below.
    out.close();
    if (!out) Fail("cannot write", path.string());
}

void ReplaceFile(const fs::path& path, std::string_view bytes) {
    fs::path temp = path;
    temp += ".new";
    // The temporary file sits beside path, hence on the same file system, as rename requires.
    WriteFile(temp, bytes);
    fs::rename(temp, path);
}

bool SetDosAttributes(const fs::path& path, unsigned attributes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Only the low four bits are kept, as one hex digit: read-only and system, 1 + 4, give "0x5".
    const std::string text = std::string("0x") + kDigits[attributes & 0xF];
    return ::setxattr(path.c_str(), "user.DOSATTRIB", text.data(), text.size(), 0) == 0;
}

std::u16string Units(std::string_view bytes) {
    // Clearing the lowest bit of the size rounds it down to even: 7 bytes give 6, or three units.
    return platform::DecodeUtf16(bytes.substr(0, bytes.size() & ~std::size_t{1}), false);
}

std::u16string Widened(std::string_view bytes) {
    std::u16string text;
    // Where char is signed, the byte 0xE9 would become U+FFE9 without the cast, not U+00E9.
    for (char c : bytes) text.push_back(static_cast<unsigned char>(c));
    return text;
}

std::string Shown(std::u16string_view text) { return platform::ToUtf8Lossy(text); }

}  // namespace fuzz
