#pragma once

#include <cstdint>

namespace TZK {
namespace CPEER {

// Bytes per second of a growing byte count, measured over windows of at least one second. Used
// where no network counter measures a transfer (mirrors without the network peer).
class TzkSpeedMeter {
public:
    static constexpr uint64_t kWindowMs = 1000;

    // The count at a time (steady milliseconds); returns the rate of the last full window.
    uint32_t Sample(uint64_t nBytes, uint64_t nNowMs);
    uint32_t GetRate() const { return m_nRate; }
    // The next sample starts a new window (the count may have been reset).
    void Reset() {
        m_bStarted = false;
        m_nRate = 0;
    }

private:
    bool m_bStarted = false;
    uint64_t m_nWindowBytes = 0;
    uint64_t m_nWindowStartMs = 0;
    uint32_t m_nRate = 0;
};

} // namespace CPEER
} // namespace TZK
