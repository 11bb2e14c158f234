#include "platform/clock.h"

#include <windows.h>

namespace platform {

namespace {

class WindowsClock final : public Clock {
public:
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point Steady() const override { return std::chrono::steady_clock::now(); }
    // The biases count minutes from local time to UTC.
    std::chrono::seconds UtcOffset() const override {
        TIME_ZONE_INFORMATION zone;
        LONG bias;
        switch (::GetTimeZoneInformation(&zone)) {
            case TIME_ZONE_ID_STANDARD: bias = zone.Bias + zone.StandardBias; break;
            case TIME_ZONE_ID_DAYLIGHT: bias = zone.Bias + zone.DaylightBias; break;
            case TIME_ZONE_ID_UNKNOWN: bias = zone.Bias; break;
            default: return std::chrono::seconds(0);
        }
        return std::chrono::minutes(-bias);
    }
};

}  // namespace

const Clock& SystemClock() {
    static const WindowsClock clock;
    return clock;
}

}  // namespace platform
