#include "support/file_helpers.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file_ops.h"
#include "platform/filesystem.h"
#include "platform/folder.h"
#include "support/log_writer.h"
#include "support/path_text.h"

namespace support {

namespace {

using namespace std::chrono;

constexpr local_days kDayZero{year{1899} / 12 / 30};
constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Well beyond the MS-DOS years, and small enough to count in milliseconds.
constexpr double kFarthestDay = 1e7;

thread_local std::optional<seconds> t_heldOffset;

seconds OffsetNow() { return t_heldOffset ? *t_heldOffset : platform::CurrentClock().UtcOffset(); }

// Whole seconds: the offset in force now, the same both ways.
local_seconds ToLocal(platform::FileTime time) {
    return local_seconds{floor<seconds>(time.time_since_epoch()) + OffsetNow()};
}

platform::FileTime FromLocal(local_seconds time) { return platform::FileTime{time.time_since_epoch() - OffsetNow()}; }

// What the MS-DOS format keeps of a local time: nothing outside its years,
// the odd second dropped.
std::optional<local_seconds> DosTime(local_seconds time) {
    local_days day = floor<days>(time);
    year_month_day date{day};
    if (date.year() < year{1980} || date.year() > year{2107}) return std::nullopt;
    seconds ofDay = time - day;
    return day + ofDay - ofDay % 2;
}

FechaHora ToFechaHora(local_seconds time) {
    local_days day = floor<days>(time);
    return static_cast<double>((day - kDayZero).count()) + static_cast<double>((time - day).count()) / 86400.0;
}

// Rounded to whole milliseconds first, so that a second stored as a fraction
// a hair below it still counts as that second.
std::optional<local_seconds> FromFechaHora(FechaHora value) {
    if (!(std::abs(value) < kFarthestDay)) return std::nullopt;
    milliseconds since{std::llround(value * kMillisecondsPerDay)};
    return kDayZero + floor<seconds>(since);
}

}  // namespace

HeldOffset::HeldOffset() : before_(t_heldOffset) { t_heldOffset = OffsetNow(); }

HeldOffset::~HeldOffset() { t_heldOffset = before_; }

year_month_day DecodeDate(FechaHora dateTime) {
    return year_month_day{kDayZero + days{static_cast<int>(std::floor(dateTime))}};
}

FechaHora LeeFechaArch(const std::u16string& path) { return FechaDeEscritura(platform::LastWriteTime(path)); }

FechaHora FechaDeEscritura(std::optional<platform::FileTime> written) {
    std::optional<local_seconds> dos;
    if (written) dos = DosTime(ToLocal(*written));
    if (!dos) throw platform::DateEncodeError();
    return ToFechaHora(*dos);
}

FechaHora FechaDeLectura(const std::u16string& path, const platform::FileRead& read) {
    if (!read.lastWrite && read.error) {
        unsigned code = 0;
        try {
            std::rethrow_exception(read.error);
        } catch (const platform::Error& error) {
            code = error.code();
        } catch (...) {
        }
        // Gone since the listing: the read's own error says so, where a time
        // missing would say the date is at fault.
        if (code == platform::kErrorFileNotFound || code == platform::kErrorPathNotFound) {
            std::rethrow_exception(read.error);
        }
        // A folder opens as access denied; it says what stands there now.
        if (platform::DirectoryExists(path)) throw platform::FileOpenError(path, platform::kErrorDirectory);
    }
    return FechaDeEscritura(read.lastWrite);
}

bool PonFechaArch(const std::u16string& path, FechaHora dateTime) {
    try {
        std::optional<platform::FileTime> time = FileTimeFor(dateTime);
        return time && platform::SetLastWriteTime(path, *time);
    } catch (...) {
        return false;
    }
}

std::optional<platform::FileTime> FileTimeFor(FechaHora dateTime) {
    std::optional<local_seconds> local = FromFechaHora(dateTime);
    std::optional<local_seconds> dos = local ? DosTime(*local) : std::nullopt;
    if (!dos) return std::nullopt;
    return FromLocal(*dos);
}

bool MueveArchivo(const std::u16string& source, const std::u16string& target) {
    std::u16string folder = FolderOfPath(target);
    if (!platform::DirectoryExists(folder)) CreaRuta(folder);
    return platform::MoveWithoutReplacing(source, target);
}

}  // namespace support
