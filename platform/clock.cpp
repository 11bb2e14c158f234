#include "platform/clock.h"

namespace platform {

namespace {

const Clock* g_clock = nullptr;

}  // namespace

const Clock& CurrentClock() { return g_clock ? *g_clock : SystemClock(); }

void SetClock(const Clock* clock) { g_clock = clock; }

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
