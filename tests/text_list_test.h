#pragma once

// The text file tests of every backend: what a load or a save raised, and
// what it left beside the file.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/scratch.h"

// The message of the layer's error the action raises; empty when it raises none.
inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::Error& error) {
        return error.what();
    }
    return "";
}

// The temporary files a save left in folder.
inline std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".dz-")) names.push_back(name);
    }
    return names;
}

using TextListTest = ScratchTest;
