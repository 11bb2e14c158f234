#pragma once

// What every fuzz target shares: a scratch world of its own, and a way to
// fail that libFuzzer keeps the input of.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

// Says what broke and ends the process; libFuzzer saves the input.
[[noreturn]] void Fail(std::string_view what, std::string_view detail = "");

inline void Expect(bool holds, std::string_view what, std::string_view detail = "") {
    if (!holds) Fail(what, detail);
}

// A folder of this process's own, on a memory file system where there is one
// (a flush then costs nothing), removed when the process ends.
const std::filesystem::path& ScratchRoot();

// Makes ScratchRoot()/prefix the layer's prefix, with one drive link for each
// letter given (lower case) to its host folder, made when missing. Z: gets a
// folder of its own, never "/", so no path the fuzzer makes up reaches outside
// the scratch folder.
void StartPrefix(const std::vector<std::pair<char, std::filesystem::path>>& drives);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// A new file with bytes takes path's place in one rename, so that a reader who
// keeps what it parsed while the file stays the same sees it as new.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

// The DOS attributes (read-only 1, hidden 2, system 4) as a Linux file server
// keeps them; false where the file system cannot hold them.
bool SetDosAttributes(const std::filesystem::path& path, unsigned attributes);

// The input as UTF-16LE units (an odd last byte left out), and byte by byte.
std::u16string Units(std::string_view bytes);
std::u16string Widened(std::string_view bytes);

// For messages: text as UTF-8, lone surrogates shown as U+FFFD.
std::string Shown(std::u16string_view text);

}  // namespace fuzz
