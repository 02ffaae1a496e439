#pragma once

#include <cstdint>

namespace TZK {
namespace CPEER {

// Decides the upload limit from the outcome of each network probe: short round trips raise it by
// a tenth, long ones lower it by a tenth, failures cut it down; the configured ceiling caps it.
// All limits are bytes per second.
class TzkUploadLimitControl {
public:
    static constexpr uint32_t kStartLimit = 153600;    // the ping thread's first limit
    static constexpr uint32_t kFailedLimit = 76800;    // after one or two failed probes
    static constexpr uint32_t kFailingLimit = 15360;   // from the third failure in a row
    static constexpr uint32_t kLowestLimit = 10240;

    struct Decision {
        bool bApply = false;  // false: leave the applied limit as it is
        uint32_t nLimit = 0;
    };

    explicit TzkUploadLimitControl(uint32_t nTarget = 0) : m_nTarget(nTarget) {}

    // nCeilingKb is the configured maximum in KiB per second; 0 means none may be applied.
    Decision OnPingFailed(uint32_t nCeilingKb);
    Decision OnPingSucceeded(uint32_t nAverageMs, uint32_t nCeilingKb);

    uint32_t GetTarget() const { return m_nTarget; }
    uint32_t GetFailureCount() const { return m_nFailures; }

private:
    Decision Settle(uint64_t nNewLimit, uint32_t nCeilingKb);

    uint32_t m_nTarget;
    uint32_t m_nFailures = 0;
};

} // namespace CPEER
} // namespace TZK
