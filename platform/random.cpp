#include "platform/random.h"

#include <random>

#include "platform/clock.h"

namespace platform {

int Random(int range) {
    static std::minstd_rand generator(static_cast<unsigned>(
        CurrentClock().Now().time_since_epoch().count()));
    return std::uniform_int_distribution<int>(0, range - 1)(generator);
}

}  // namespace platform
