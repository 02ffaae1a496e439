#pragma once

#include "config/TzkFileDescription.h"

#include <string>

namespace TZK {
namespace CPEER {

// What the torrent manager asks of the peer network while it sets the download up. A manager
// without one works without peers: no network peer is started, no file is announced, and the
// NAT check is left to the run step.
class TzkManagerNetwork {
public:
    virtual ~TzkManagerNetwork() = default;

    // Starts the network peer; false when it cannot run.
    virtual bool StartPeer() = 0;
    // Announces a file this engine downloads and serves.
    virtual void RegisterFile(const TzkFileDescription& file) = 0;
    // Forgets the peers of a file that is no longer downloaded.
    virtual void ForgetFilePeers(const std::string& strFileId) = 0;
    // Starts the NAT check once initialisation has completed.
    virtual void StartNatCheck() = 0;
};

} // namespace CPEER
} // namespace TZK
