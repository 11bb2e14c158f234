#pragma once

#include <chrono>
#include <functional>

#include "platform/held_file.h"

// The wait for a held file driven by the test instead of the clock: each
// pause moves the time on by its length at once, after whatever the test
// has happen at it (another program letting go). In place while it lives.
class DrivenWait final : public platform::HeldFileWait {
public:
    DrivenWait() { platform::SetHeldFileWait(this); }
    ~DrivenWait() override { platform::SetHeldFileWait(nullptr); }
    DrivenWait(const DrivenWait&) = delete;
    DrivenWait& operator=(const DrivenWait&) = delete;

    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::time_point() + waited; }
    void Sleep(std::chrono::milliseconds pause) override {
        ++pauses;
        if (atPause) atPause(pauses);
        waited += pause;
    }

    std::function<void(int pause)> atPause;  // pauses counted from 1
    int pauses = 0;
    std::chrono::milliseconds waited{0};
};
