#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A batch program's arguments after its own name, as text. Windows passes
// them to main in the ANSI code page, which loses what it cannot hold, so
// there they are read from the UTF-16 command line and argv is not looked
// at. Nothing when one cannot be read as text (not UTF-8 on POSIX).
std::optional<std::vector<std::u16string>> CommandLineArguments(int argc, char** argv);

enum class Stream { kOutput, kError };

// Writes line and a line break at once: UTF-16 to a Windows console, so that
// accents show; UTF-8 to a pipe, a file or a POSIX terminal.
void WriteLine(Stream stream, std::u16string_view line);

}  // namespace platform
