/*
 * Turns successive samples of a growing byte count into a bytes-per-second rate, recomputed once a
 * window of at least kWindowMs has passed.
 */
#include "torrent/TzkSpeedMeter.h"

#include <limits>

namespace TZK {
namespace CPEER {

uint32_t TzkSpeedMeter::Sample(uint64_t nBytes, uint64_t nNowMs) {
    // A first sample, a count that went down or a clock that went back starts a new window and
    // keeps the last rate.
    if (!m_bStarted || nBytes < m_nWindowBytes || nNowMs < m_nWindowStartMs) {
        m_bStarted = true;
        m_nWindowBytes = nBytes;
        m_nWindowStartMs = nNowMs;
        return m_nRate;
    }
    const uint64_t nElapsed = nNowMs - m_nWindowStartMs;
    if (nElapsed < kWindowMs) {
        return m_nRate;
    }
    // E.g. 300000 bytes over 1500 ms gives 200000 B/s; larger results are clamped to the uint32
    // maximum.
    const uint64_t nRate = (nBytes - m_nWindowBytes) * 1000 / nElapsed;
    m_nRate = nRate > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                           : static_cast<uint32_t>(nRate);
    m_nWindowBytes = nBytes;
    m_nWindowStartMs = nNowMs;
    return m_nRate;
}

} // namespace CPEER
} // namespace TZK
