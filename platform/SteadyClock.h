#pragma once

#include <cstdint>

namespace platform {

// Milliseconds and microseconds on a monotonic clock; 64-bit, so they never wrap.
uint64_t SteadyMilliseconds();
uint64_t SteadyMicroseconds();

} // namespace platform
