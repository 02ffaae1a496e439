#pragma once

#include <cstdint>
#include <string>

namespace TZK {
namespace CPEER {

// What the session needs of the peer network: the upload limiter, the transfer rates, the
// current tracker connection and the logout at shut-down.
class TzkSessionNetwork {
public:
    virtual ~TzkSessionNetwork() = default;

    // Bytes per second; 0 means unlimited.
    virtual void SetUploadLimit(uint32_t nBytesPerSecond) = 0;
    virtual void GetTransferRates(uint32_t& nDownload, uint32_t& nUpload) const = 0;
    // Address text of the tracker connection in use, empty without one.
    virtual std::string GetTrackerAddress() const = 0;
    // Tells every connected tracker that this client leaves.
    virtual void LogoutTrackers() = 0;
};

} // namespace CPEER
} // namespace TZK
