#pragma once

#include "net/transport/TzkNetPeer.h"

#include <cstdint>

namespace TZK {
namespace CPEER {

// The engine's network peer. For now it carries the HTTP download path only: StartServer starts
// the HTTP download workers, which deliver their answers through the peer to the session, and
// installs the block-mode plug-in when pieces travel between peers as blocks. The peer transport
// and the tracker conversation start here too once they exist.
class TzkClientNetPeer : public TZK::NETWORK::TzkNetPeer {
public:
    TzkClientNetPeer() = default;
    // Stops the workers and removes the plug-in.
    ~TzkClientNetPeer() override;

    // Reads the block-mode settings and the block size from the configuration and starts the
    // HTTP download workers; true when running (also when it ran already).
    bool StartServer();
    // Stops the HTTP download workers first, then forgets the plug-ins. Safe to call twice.
    void Stop();
    bool IsStarted() const { return m_bStarted; }

private:
    bool m_bStarted = false;
};

} // namespace CPEER
} // namespace TZK
