#pragma once

#include <chrono>

namespace platform {

struct LocalDateTime {
    int year, month, day, hour, minute, second;
};

// The system's clock and time zone. Tests put their own in its place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point Now() const = 0;
    // The offset from UTC in force now (not on some other date).
    virtual std::chrono::seconds UtcOffset() const = 0;
    // A clock that never goes back, to time how long something took by; not
    // the time of day.
    virtual std::chrono::steady_clock::time_point Steady() const = 0;
};

// The system's own, of the backend.
const Clock& SystemClock();

// The clock the process reads: the system's unless replaced; nullptr puts the
// system's back.
const Clock& CurrentClock();
void SetClock(const Clock* clock);

// Now, in local time by the offset in force now.
LocalDateTime LocalNow();

}  // namespace platform
