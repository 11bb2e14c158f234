#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace platform {

// A file time in UTC, to the nanosecond the file system keeps.
using FileTime = std::chrono::system_clock::time_point;

// The file's last-write time, links followed. Nothing when the path cannot be
// resolved, is missing or is a folder, or when the time lies outside what a
// FileTime holds (about 1678 to 2262).
std::optional<FileTime> LastWriteTime(std::u16string_view path);

// Sets the last-write time of an existing file through a handle open for
// writing; its other times are left alone. False on any failure, a file the
// layer calls read-only included (root could write it; Windows lets nobody).
bool SetLastWriteTime(std::u16string_view path, FileTime time);

// Moves source to target, never replacing an existing target. Across file
// systems the file is copied with its mode, owner and group (where the process
// may set them), times and DOS attribute, made durable, and only then removed
// from where it was; a failure on the way takes the copy away and leaves the
// source untouched. False when the move is refused: the target exists or its
// folder is missing, another writer holds the source, a path cannot be
// resolved here, the source is a folder that would have to be copied, ...
bool MoveWithoutReplacing(std::u16string_view source, std::u16string_view target);

}  // namespace platform
