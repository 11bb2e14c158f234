#include "platform/held_file.h"

#include <algorithm>
#include <thread>

namespace platform {

namespace {

constexpr std::chrono::seconds kLongestWait(2);
constexpr std::chrono::milliseconds kFirstPause(1), kLongestPause(20);

class SystemWait final : public HeldFileWait {
public:
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
    void Sleep(std::chrono::milliseconds pause) override { std::this_thread::sleep_for(pause); }
};

HeldFileWait* g_wait = nullptr;

HeldFileWait& CurrentWait() {
    static SystemWait system;
    return g_wait ? *g_wait : system;
}

}  // namespace

void SetHeldFileWait(HeldFileWait* wait) { g_wait = wait; }

bool WaitWhileHeld(const std::function<bool()>& attempt) {
    HeldFileWait& wait = CurrentWait();
    const auto giveUp = wait.Now() + kLongestWait;
    for (auto pause = kFirstPause; !attempt(); pause = std::min(pause * 2, kLongestPause)) {
        if (wait.Now() >= giveUp) return false;
        wait.Sleep(pause);
    }
    return true;
}

}  // namespace platform
