#pragma once

#include <chrono>
#include <functional>

namespace platform {

// Another program may hold a file for a moment: a writer of the day's log
// for one line; on Windows also an antivirus, the search indexer or a backup
// agent, which opens each file just written or changed. Such a hold is
// waited for, in pauses of 1 ms growing to 20 ms, for up to two seconds:
// long past a hold of that kind, and not forever.

// Calls attempt until it is done (true), pausing while the file is held
// (false); false when it is held still once the wait is over.
bool WaitWhileHeld(const std::function<bool()>& attempt);

// The time the wait goes by, and its pauses: the system's steady clock and
// sleep, unless a test puts its own in their place.
class HeldFileWait {
public:
    virtual ~HeldFileWait() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    virtual void Sleep(std::chrono::milliseconds pause) = 0;
};

// nullptr puts the system's back.
void SetHeldFileWait(HeldFileWait* wait);

}  // namespace platform
