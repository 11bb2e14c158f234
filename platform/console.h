#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A batch program's arguments after its own name, as text. Windows passes
// them to main in the ANSI code page, which loses what it cannot hold, so
// there they are read from the UTF-16 command line and argv is not looked
// at; nothing when that cannot be read. On POSIX bytes that are not UTF-8
// are kept as the layer keeps them in file names (platform/unicode.h).
std::optional<std::vector<std::u16string>> CommandLineArguments(int argc, char** argv);

enum class Stream { kOutput, kError };

// Writes line and a line break at once: UTF-16 to a Windows console, so that
// accents show; UTF-8 to a pipe, a file or a POSIX terminal, where a file
// name that is not UTF-8 or holds a character Windows forbids shows with the
// bytes it has on disk. False when the stream is missing or a write fails (a
// pipe whose reader has gone, a full disk); part of the line may be written
// by then.
bool WriteLine(Stream stream, std::u16string_view line);

}  // namespace platform
