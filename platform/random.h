#pragma once

namespace platform {

// A number from 0 to range - 1 from the process's generator, which is seeded
// from the clock on first use.
int Random(int range);

}  // namespace platform
