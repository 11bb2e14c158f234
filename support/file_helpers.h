#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/file_ops.h"
#include "platform/folder.h"

namespace support {

// A date-time value: days since 30 December 1899, the fraction the time of day.
using FechaHora = double;

// While one lives, every conversion below on its thread takes the offset from
// UTC that was in force when it was made: a batch puts a file's time back by
// the offset it read it with, even where the clock changes over meanwhile,
// and asks the system once.
class HeldOffset {
public:
    HeldOffset();
    ~HeldOffset();
    HeldOffset(const HeldOffset&) = delete;
    HeldOffset& operator=(const HeldOffset&) = delete;

private:
    std::optional<std::chrono::seconds> before_;
};

// The calendar date of a date-time value; the time of day is dropped.
std::chrono::year_month_day DecodeDate(FechaHora dateTime);

// The file's last-write time as a local MS-DOS time: the odd second and the
// fraction dropped. Local is UTC shifted by the offset in force now, not the
// one on the file's date. Raises "Invalid argument to date encode" for a
// missing file, a folder, or a local time outside the years 1980 to 2107.
FechaHora LeeFechaArch(const std::u16string& path);

// The same for a last-write time already read (nothing where it could not be).
FechaHora FechaDeEscritura(std::optional<platform::FileTime> written);

// The same for the file path as its read found it, but that a file gone
// between its listing and its read (deleted, moved, a folder put in its
// place) raises the read's own error instead: code 2 or 3, or 267 for a
// folder. A file that is there still raises for a time it cannot keep, before
// any error of its read.
FechaHora FechaDeLectura(const std::u16string& path, const platform::FileRead& read);

// Sets the file's last-write time to dateTime, a local time taken down to the
// MS-DOS two seconds by the same offset; the other times are kept. False,
// never an error, when it cannot: no such file, a read-only one, a date
// outside 1980 to 2107 (the file then keeps its time), ...
bool PonFechaArch(const std::u16string& path, FechaHora dateTime);

// The last-write time PonFechaArch would set for dateTime; nothing for a date
// outside 1980 to 2107.
std::optional<platform::FileTime> FileTimeFor(FechaHora dateTime);

// Moves source to the full path target, making the target's folder first when
// it is missing; never replaces an existing target, and may cross to another
// drive. False when the move is refused; raises only what making the folder
// raises (a folder on the way that cannot be entered).
bool MueveArchivo(const std::u16string& source, const std::u16string& target);

}  // namespace support
