#pragma once

#include <cstdint>

namespace TZK {
namespace NETWORK {

// The network probe as the session's ping control uses it: round trips to one host.
class TzkPingI {
public:
    virtual ~TzkPingI() = default;

    // Clears the figures of the last probe (maximum 0, minimum 1000, average 0, no samples).
    virtual void Reset() = 0;
    // Sends the echo requests to a host name or address; true when at least one was answered.
    virtual bool PingFast(const char* szDestination) = 0;
    // Average round-trip time of the last successful probe, in milliseconds.
    virtual uint32_t GetAverage() const = 0;
    // Makes a probe in progress (on another thread) give up at once, and every later one fail.
    virtual void Cancel() = 0;
};

} // namespace NETWORK
} // namespace TZK
