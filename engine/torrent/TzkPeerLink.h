#pragma once

#include "config/TzkFileId.h"
#include "core/TzkDigest.h"
#include "net/messages/TzkNetAddress.h"
#include "net/messages/TzkNetMsgBase.h"

#include <cstdint>
#include <memory>

namespace TZK {
namespace CPEER {

// Transfer rates of one file, bytes per second.
struct TzkFileSpeeds {
    uint32_t m_nPeers = 0;
    uint32_t m_nHttp = 0;
    uint32_t m_nNetwork = 0; // the network peer's own figure for the file
};

// What the torrents and the manager send to other engines through the network peer. An engine
// without one sends nothing to peers: it downloads from mirrors only.
class TzkPeerLink {
public:
    virtual ~TzkPeerLink() = default;

    // Queues a message for a peer; false when it cannot be sent.
    virtual bool Send(std::unique_ptr<TZK::NETWORK::TzkNetMsgBase> pMsg,
                      const TZK::NETWORK::TzkNetAddress& to) = 0;
    // Notes a request sent to the address in the connection registry.
    virtual void NoteRequest(const TZK::NETWORK::TzkNetAddress& to) = 0;
    // Asks the hole puncher to reach the peer with the current tracker's help.
    virtual void ConnectAndHole(const TZK::CORE::TzkDigest& peerId) = 0;
    // The network peer's traffic counters for the file; false when it counts none.
    virtual bool GetFileSpeeds(const TzkFileId& fileKey, TzkFileSpeeds& speeds) const = 0;
    // Tells every connected peer to stop sending to this engine, or to send again.
    virtual void SendPauseRequests() = 0;
    virtual void SendResumeRequests() = 0;
};

} // namespace CPEER
} // namespace TZK
