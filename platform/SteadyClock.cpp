/*
 * Reads the steady clock as a count since its epoch; that epoch is unspecified, so only
 * differences between two readings mean anything.
 */
#include "platform/SteadyClock.h"

#include <chrono>

namespace platform {

uint64_t SteadyMilliseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

uint64_t SteadyMicroseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

} // namespace platform
