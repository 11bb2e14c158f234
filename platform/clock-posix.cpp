#include "platform/clock.h"

#include <ctime>

namespace platform {

namespace {

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point Now() const override {
        return std::chrono::system_clock::now();
    }
    std::chrono::seconds UtcOffset() const override {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        if (!::localtime_r(&now, &local)) return std::chrono::seconds(0);
        return std::chrono::seconds(local.tm_gmtoff);
    }
};

const SystemClock g_system;
const Clock* g_clock = &g_system;

}  // namespace

const Clock& CurrentClock() { return *g_clock; }

void SetClock(const Clock* clock) { g_clock = clock ? clock : &g_system; }

LocalDateTime LocalNow() {
    using namespace std::chrono;
    const Clock& clock = CurrentClock();
    auto local = floor<seconds>(clock.Now()) + clock.UtcOffset();
    auto day = floor<days>(local);
    year_month_day date{day};
    hh_mm_ss<seconds> time{local - day};
    return LocalDateTime{int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())),
                         int(time.hours().count()), int(time.minutes().count()),
                         int(time.seconds().count())};
}

}  // namespace platform
