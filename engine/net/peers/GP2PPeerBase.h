#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNatType.h"
#include "net/messages/TzkNetAddress.h"

#include <cstdint>

namespace TZK {
namespace P2P {

// How this engine came to know a peer.
constexpr uint32_t PEER_ORIGIN_TRACKER_LIST = 1; // the current tracker's peer list
constexpr uint32_t PEER_ORIGIN_PEER_LIST = 2;    // another engine's peer list
constexpr uint32_t PEER_ORIGIN_INCOMING = 3;     // the peer contacted this engine first

// Connection states of a peer entry (the connection registry keeps the same values per address).
constexpr uint16_t PEER_STATE_CLOSED_BY_US = 0;
constexpr uint16_t PEER_STATE_CLOSED_BY_NOTICE = 1;
constexpr uint16_t PEER_STATE_CLOSED_LOST = 2;
constexpr uint16_t PEER_STATE_LISTED = 3; // known from a peer list, not reached yet
constexpr uint16_t PEER_STATE_REACHING = 4;
constexpr uint16_t PEER_STATE_CONNECTED = 5;
constexpr uint16_t PEER_STATE_HOLE_INVALID = 6;
constexpr uint16_t PEER_STATE_HOLE_GIVEN_UP = 8;
constexpr uint16_t PEER_STATE_DISCONNECTED = 9; // connected, then disconnected
constexpr uint16_t PEER_STATE_BANNED = 10;
constexpr uint16_t PEER_STATE_DIRECT = 11; // connected by a direct connection
constexpr uint16_t PEER_STATE_ATTEMPT_FAILED = 12;

// Peer kinds: every entry starts as a plain peer and turns into a lost one for good once its
// connection state becomes PEER_STATE_DISCONNECTED.
constexpr uint16_t PEER_KIND_PEER = 1;
constexpr uint16_t PEER_KIND_LOST = 9;

// What an engine is known by: the fields of a peer record (addresses, id, value, NAT type),
// where the entry came from and how far the connection to it has come.
class GP2PPeerBase {
public:
    explicit GP2PPeerBase(const CORE::TzkDigest& peerId) : m_PeerId(peerId) {}
    virtual ~GP2PPeerBase() = default;
    GP2PPeerBase(const GP2PPeerBase&) = delete;
    GP2PPeerBase& operator=(const GP2PPeerBase&) = delete;

    const CORE::TzkDigest& GetPeerId() const { return m_PeerId; }

protected:
    NETWORK::TzkNetAddress m_FirstAddress;  // public address the peer is reached under
    NETWORK::TzkNetAddress m_SecondAddress; // its local socket address as the tracker reports it
    const CORE::TzkDigest m_PeerId;         // with its text form
    uint32_t m_nValue = 0;
    uint16_t m_nNatType = NETWORK::NAT_TYPE_UNKNOWN;
    uint32_t m_nOrigin = 0;
    uint32_t m_nIncoming = 0; // 1 when the peer contacted this engine first
    uint16_t m_nConnectState = PEER_STATE_CLOSED_BY_US;
};

} // namespace P2P
} // namespace TZK
