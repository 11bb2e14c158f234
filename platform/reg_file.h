#pragma once

// The text of system.reg, the HKEY_LOCAL_MACHINE store, in the format of
// registry export files. Pure text work: reading and writing the file is
// registry-posix.cpp's business.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace platform {

struct RegNamedValue {
    std::u16string name;  // empty for the default value, "@" in the file
    RegValue value;
    bool operator==(const RegNamedValue&) const = default;
};

struct RegSection {
    std::u16string path;  // after "HKEY_LOCAL_MACHINE\", as written; empty for the root
    std::vector<RegNamedValue> values;  // in file order
    bool operator==(const RegSection&) const = default;
};

using RegSections = std::vector<RegSection>;

// Nothing when the text holds anything not understood, so that a store we
// cannot read is never written over. Sections of the same path (compared
// without regard to case) merge; a repeated value name replaces the earlier.
std::optional<RegSections> ParseRegFile(std::string_view bytes);

// UTF-8 without a mark, CR LF. Nothing when a key path or value name cannot
// be written on one line of UTF-8 (a lone surrogate, a line break).
std::optional<std::string> SerializeRegFile(const RegSections& sections);

}  // namespace platform
