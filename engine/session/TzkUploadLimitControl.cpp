#include "session/TzkUploadLimitControl.h"

#include <algorithm>
#include <limits>

namespace TZK {
namespace CPEER {

TzkUploadLimitControl::Decision TzkUploadLimitControl::OnPingFailed(uint32_t nCeilingKb) {
    if (m_nFailures < std::numeric_limits<uint32_t>::max()) {
        ++m_nFailures;
    }
    return Settle(m_nFailures < 3 ? kFailedLimit : kFailingLimit, nCeilingKb);
}

TzkUploadLimitControl::Decision TzkUploadLimitControl::OnPingSucceeded(uint32_t nAverageMs,
                                                                       uint32_t nCeilingKb) {
    m_nFailures = 0;
    if (nAverageMs <= 1) {
        return {};
    }
    const uint64_t nBase = std::max<uint64_t>(m_nTarget, kStartLimit);
    uint64_t nNewLimit = kStartLimit;
    if (nAverageMs < 40) {
        nNewLimit = nBase + nBase * 10 / 100;
    } else if (nAverageMs > 100) {
        nNewLimit = nBase - nBase * 10 / 100;
    }
    // 40 to 100 ms inclusive: the middle band's fixed limit.
    return Settle(nNewLimit, nCeilingKb);
}

TzkUploadLimitControl::Decision TzkUploadLimitControl::Settle(uint64_t nNewLimit,
                                                              uint32_t nCeilingKb) {
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    const uint64_t nCeiling = static_cast<uint64_t>(nCeilingKb) * 1024;
    nNewLimit = std::min(nNewLimit, kMax);
    // The target never grows past what can be applied, so repeated good probes cannot push it
    // beyond the ceiling or overflow it.
    m_nTarget = static_cast<uint32_t>(std::min(nNewLimit, nCeiling > 0 ? nCeiling : kMax));
    if (nNewLimit <= nCeiling) {
        return {true, static_cast<uint32_t>(std::max<uint64_t>(nNewLimit, kLowestLimit))};
    }
    if (nCeiling == 0) {
        return {};
    }
    return {true, static_cast<uint32_t>(std::min(nCeiling, kMax))};
}

} // namespace CPEER
} // namespace TZK
