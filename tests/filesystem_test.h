#pragma once

// The listing tests of every backend compare names, in no order of the
// folder's.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/filesystem.h"

using Names = std::vector<std::u16string>;

inline Names SortedNames(const std::vector<platform::FolderEntry>& entries) {
    Names names;
    for (const auto& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}
