#pragma once

// What another program may do to a file, beside the layer.
#include <filesystem>
#include <string>

// Writes bytes over the start of a file in place, as a program that ignores
// locks may, and puts its last-write time back; again until its change time
// shows it (a write in the clock tick of the file's last change moves none).
// False where the file cannot be written so.
bool WriteInPlaceKeepingTime(const std::filesystem::path& file, const std::string& bytes);
