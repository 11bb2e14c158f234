#include "platform/clock.h"

#include <ctime>

namespace platform {

namespace {

class PosixClock final : public Clock {
public:
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point Steady() const override { return std::chrono::steady_clock::now(); }
    std::chrono::seconds UtcOffset() const override {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        if (!::localtime_r(&now, &local)) return std::chrono::seconds(0);
        return std::chrono::seconds(local.tm_gmtoff);
    }
};

}  // namespace

const Clock& SystemClock() {
    static const PosixClock clock;
    return clock;
}

}  // namespace platform
