#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "support/folder_walker.h"

// Hands what a walk tells to the callbacks a test gives, each one optional.
struct WalkNotes : support::WalkObserver {
    using Note = std::function<void(const std::u16string&)>;
    Note unreachable, metAgain, entering, counted;
    std::function<void(const std::u16string&, std::size_t)> listed;

    void Unreachable(const std::u16string& path) override {
        if (unreachable) unreachable(path);
    }
    void MetAgain(const std::u16string& path) override {
        if (metAgain) metAgain(path);
    }
    void Entering(const std::u16string& folder, const platform::Folder&) override {
        if (entering) entering(folder);
    }
    void Listed(const std::u16string& folder, std::size_t files) override {
        if (listed) listed(folder, files);
    }
    void Counted(const std::u16string& path) override {
        if (counted) counted(path);
    }
};
