#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/rewrite_batch_test.h"

namespace fs = std::filesystem;

// The archive attribute. Wine shows it on every file: it keeps no attribute
// but hidden, system and read-only, which a rewrite refuses.
bool MarkAsOwn(const fs::path& file, int n) {
    return ::SetFileAttributesW(file.c_str(), n % 2 ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL);
}

bool MarksTell() {
    const fs::path probe = fs::temp_directory_path() / "dz-mark-probe";
    { std::ofstream(probe) << "x"; }
    const bool kept = MarkAsOwn(probe, 0) && OwnMarks(probe) != std::to_string(FILE_ATTRIBUTE_ARCHIVE);
    std::error_code ignored;
    fs::remove(probe, ignored);
    return kept;
}

std::string OwnMarks(const fs::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? "" : std::to_string(attributes);
}

// A handle that does not share deleting: no rename replaces the file while
// it is open.
RenameBlocker::RenameBlocker(const fs::path& file) {
    HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return;
    release_ = [held] { ::CloseHandle(held); };
}

std::string RenameBlocker::Refusal() {
    return "The process cannot access the file because it is being used by another process";
}
